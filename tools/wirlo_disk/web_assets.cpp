// web_assets.cpp -- the style sheet and the script every page of an exported issue shares
#include "web_html.h"

// The frame is 640 x 480 on black and grows by whole steps while the window holds it, drawn
// with square pixels; below 640 pixels it shrinks to the width. Each step leaves room for a
// classic scroll bar (the search and footer below the frame make the page scroll), which would
// otherwise push an exact fit into a horizontal scroll. Without the script every frame
// of a page stands one under the other; with it one frame shows at a time.
const char* const kWebStyle = R"css(/* wirlo.css -- the pages of an issue exported by wirlo-disk web */
html { background: #000; color: #ccc; font: 16px/1.4 sans-serif; }
body { margin: 0; }
main { display: flex; flex-direction: column; align-items: center; }
.js main { justify-content: center; min-height: 100vh; }
.frame { width: 640px; }
.js .frame { display: none; }
.js .frame.shown { display: block; }
.screen { position: relative; width: 640px; height: 480px; }
.screen img { display: block; width: 100%; height: 100%; image-rendering: pixelated; }
.screen .anim { position: absolute; }
.screen a { position: absolute; display: block; }
.screen a:hover, .screen a:focus-visible { outline: 1px solid rgba(255, 255, 255, 0.6); outline-offset: 0; }
.anchor { display: block; height: 0; }
@media (prefers-reduced-motion: reduce) {
  .screen .anim { display: none; }
}
@media (max-width: 639px) {
  .frame, .screen { width: 100vw; height: 75vw; }
}
@media (min-width: 1300px) and (min-height: 960px) {
  .frame, .screen { width: 1280px; height: 960px; }
}
@media (min-width: 1940px) and (min-height: 1440px) {
  .frame, .screen { width: 1920px; height: 1440px; }
}
@media (min-width: 2580px) and (min-height: 1920px) {
  .frame, .screen { width: 2560px; height: 1920px; }
}
.sr, .text { position: absolute; width: 1px; height: 1px; margin: -1px; padding: 0; overflow: hidden;
  clip: rect(0 0 0 0); clip-path: inset(50%); white-space: nowrap; border: 0; }
.text:target, .text.open { position: static; width: auto; height: auto; margin: 1em auto; overflow: visible;
  clip: auto; clip-path: none; white-space: normal; max-width: 100vw; }
.text pre { margin: 0 1em; white-space: pre-wrap; font: 14px/1.3 monospace; color: #ddd; }
footer { text-align: center; padding: 0.5em; }
footer a { color: #aab; }
.search { margin: 0.5em auto; max-width: 640px; }
.search input[type=search] { width: 14em; }
.search ul { list-style: none; padding: 0; text-align: left; }
.search li a { color: #ddd; }
.tunes { list-style: none; padding: 0; margin: 0.5em auto; }
.tunes a { color: #aab; }
.tunes a.playing { color: #fff; }
)css";

// Progressive: the reader's keys (Page Down and Up, the arrows, Home, End, Escape for back, H
// and M, F7 for the search), its wheel and right button over the frame, the tunes, and the
// search over search-index.js, which holds the words, titles and authors of every article in
// the order the search dialog reads them and is matched by the dialog's rules. Turning a page replaces the address, so the browser's back
// (and Escape) leaves the document as the reader's does.
const char* const kWebScript = R"js(// wirlo.js -- keys, mouse, music and search for an issue exported by wirlo-disk web
(function () {
  "use strict";
  var body = document.body;
  var frames = Array.prototype.slice.call(document.querySelectorAll(".frame"));
  var shown = -1;
  if (!frames.length) return;
  body.classList.add("js");

  function frameOf(hash) {
    var el = hash.length > 1 ? document.getElementById(hash.slice(1)) : null;
    if (hash === "#text") return shown < 0 ? 0 : shown;
    while (el && !(el.classList && el.classList.contains("frame"))) el = el.parentNode;
    var i = el ? frames.indexOf(el) : -1;
    return i < 0 ? 0 : i;
  }

  // Shows frame i whole: from the top of the page when it fits in the window.
  function show(i, remember) {
    i = Math.max(0, Math.min(frames.length - 1, i));
    if (i !== shown) {
      if (shown >= 0) frames[shown].classList.remove("shown");
      frames[i].classList.add("shown");
      shown = i;
    }
    if (frames[i].offsetHeight <= window.innerHeight) window.scrollTo(0, 0);
    else frames[i].scrollIntoView();
    if (remember && history.replaceState) history.replaceState(null, "", "#" + frames[i].id);
  }

  show(frameOf(location.hash), false);
  if (location.hash === "#text") {
    document.getElementById("text").classList.add("open");
    document.getElementById("text").scrollIntoView();
  }
  window.addEventListener("hashchange", function () { show(frameOf(location.hash), false); });
  // The browser scrolls to the address's fragment once the page has loaded; the frame wins.
  window.addEventListener("load", function () {
    if (location.hash !== "#text") setTimeout(function () { show(shown, false); }, 0);
  });

  // One tune at a time, as in the reader: a tune's link starts it from the beginning and stops
  // whatever played; the same link again stops it.
  var playing = null;
  function mark(on) {
    var links = document.querySelectorAll("a[data-tune=\"" + playing.id + "\"]");
    for (var i = 0; i < links.length; i++) links[i].classList.toggle("playing", on);
  }
  function stopTune() {
    if (!playing) return;
    playing.pause();
    mark(false);
    playing = null;
  }
  function playTune(id) {
    var audio = document.getElementById(id);
    if (!audio || !audio.play) return false;
    var again = audio === playing;
    stopTune();
    if (again) return true;
    playing = audio;
    audio.currentTime = 0;
    mark(true);
    var started = audio.play();
    if (started && started.catch) started.catch(function () { if (playing === audio) stopTune(); });
    audio.onended = function () { if (playing === audio) stopTune(); };
    return true;
  }

  document.addEventListener("click", function (e) {
    var a = e.target.closest ? e.target.closest("a") : null;
    if (!a) return;
    var href = a.getAttribute("href");
    if (a.dataset.tune) {
      if (playTune(a.dataset.tune)) e.preventDefault();
    } else if (a.classList.contains("toggle")) {
      e.preventDefault();
      var text = document.getElementById("text");
      text.classList.toggle("open");
      if (text.classList.contains("open")) text.scrollIntoView();
    } else if (/^#f\d+$/.test(href)) {
      e.preventDefault();
      show(frameOf(href), true);
    }
  });

  var moves = { PageDown: 1, ArrowRight: 1, ArrowDown: 1, PageUp: -1, ArrowLeft: -1, ArrowUp: -1 };
  document.addEventListener("keydown", function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    var tag = e.target && e.target.tagName;
    if (tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT" || tag === "BUTTON") {
      if (e.key === "Escape") e.target.blur();
      return;
    }
    if (moves[e.key]) show(shown + moves[e.key], true);
    else if (e.key === "Home") show(0, true);
    else if (e.key === "End") show(frames.length - 1, true);
    else if (e.key === "Escape") history.back();
    else if ((e.key === "h" || e.key === "H") && body.dataset.help) location.href = body.dataset.help;
    else if ((e.key === "m" || e.key === "M") && body.dataset.music) location.href = body.dataset.music;
    else if (e.key === "F7") openSearch();
    else return;
    e.preventDefault();
  });

  // Over the frame, as in the reader: the wheel turns one spread or screenful a notch (a
  // touchpad's small steps add up to one) and the right button goes back. Elsewhere the page
  // scrolls and the menu opens as usual.
  function onScreen(e) {
    return e.target && e.target.closest && e.target.closest(".screen");
  }
  var wheelSum = 0;
  document.addEventListener("wheel", function (e) {
    if (!onScreen(e) || e.ctrlKey || !e.deltaY) return;
    e.preventDefault();
    if (e.deltaMode === 0 && Math.abs(wheelSum += e.deltaY) < 50) return;
    var forward = (e.deltaMode === 0 ? wheelSum : e.deltaY) > 0;
    wheelSum = 0;
    show(shown + (forward ? 1 : -1), true);
  }, { passive: false });
  document.addEventListener("contextmenu", function (e) {
    if (e.button !== 2 || !onScreen(e)) return;
    e.preventDefault();
    history.back();
  });

  var form = document.getElementById("search");
  if (!form) return;
  form.hidden = false;
  var whole = form.elements.whole;
  var results = form.querySelector(".results");

  // "Whole Words" follows the other two: greyed for an author search, plain for content.
  function couple() {
    var author = form.elements.by.value === "author";
    if (author && !whole.indeterminate) whole.indeterminate = true;
    if (!author && whole.indeterminate) { whole.indeterminate = false; whole.checked = false; }
    whole.disabled = author;
  }
  couple();
  form.addEventListener("change", couple);

  function openSearch() {
    form.elements.q.focus();
  }

  function loadIndex(then) {
    if (window.wirloSearchIndex) return then(window.wirloSearchIndex);
    var script = document.createElement("script");
    script.src = body.dataset.search;
    script.onload = function () { then(window.wirloSearchIndex); };
    document.head.appendChild(script);
  }

  function run(index, text, bta, btb, btc) {
    var found = [];
    text = text.slice(0, 255);
    if (!text) return found;
    if (text === index.hidden.phrase) {
      if (index.hidden.href) found.push({ text: index.hidden.line, href: index.hidden.href });
      return found;
    }
    // A character no page can hold matches nothing.
    var matchable = text.indexOf("\ufffd") < 0;
    for (var p = 0; matchable && p < index.pages.length && found.length < 256; p++) {
      var page = index.pages[p], title = null;
      for (var i = 0; i < page.items.length; i++) {
        var item = page.items[i], match = false;
        if (typeof item === "string") {
          if (btb) match = btc === 0 ? item.indexOf(text) >= 0 : btc === 1 ? item === text : false;
        } else if (item.t !== undefined) {
          title = item.t;
        } else if (item.a && bta) {
          match = item.a.some(function (name) {
            return (name.charAt(0) === "\"" ? name.slice(1) : name).lastIndexOf(text, 0) === 0;
          });
        }
        if (match) {
          found.push({ text: (title !== null ? title : page.name).slice(0, 127), href: page.href });
          break;
        }
      }
    }
    if (!found.length) found.push({ text: "'" + text + "' not found :(" });
    return found;
  }

  form.addEventListener("submit", function (e) {
    e.preventDefault();
    var text = form.elements.q.value;
    var bta = form.elements.by.value === "author" ? 1 : 0;
    var btc = whole.indeterminate ? 2 : whole.checked ? 1 : 0;
    loadIndex(function (index) {
      results.textContent = "";
      if (!index) return;
      run(index, text, bta, 1 - bta, btc).forEach(function (r) {
        var li = document.createElement("li");
        var line = li;
        if (r.href) { line = document.createElement("a"); line.href = r.href; li.appendChild(line); }
        line.textContent = r.text;
        results.appendChild(li);
      });
    });
  });
})();
)js";
