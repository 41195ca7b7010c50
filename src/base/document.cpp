// document.cpp -- creating and destroying Documents and the operations on their item chain
#include "base/document.h"

#include <cstring>

#include "base/memory.h"

namespace {

constexpr std::uint8_t kKindRun = 1;  // Item::kind of a text run

// A page is mostly short text runs: the head must stay small for a page to cost a few bytes of
// memory per byte of its text.
static_assert(offsetof(Item, text) <= 40, "a text run's head stays small");
static_assert(sizeof(ItemTagPart) % 8 == 0 && sizeof(ItemLinkPart) % 8 == 0, "parts keep the head aligned");

std::size_t parts_size(std::uint8_t parts)
{
    return ((parts & kItemPartTag) ? sizeof(ItemTagPart) : 0) + ((parts & kItemPartLink) ? sizeof(ItemLinkPart) : 0);
}

// Where the item's block begins: its parts lie in front of it.
void* item_block(Item* item)
{
    return reinterpret_cast<char*>(item) - parts_size(item->parts);
}

// The parts, the head and the text in one block, none of it linked yet.
Item* item_new(Document* doc, std::uint8_t parts, const char* text, std::size_t length)
{
    if (length > SIZE_MAX / 2) return nullptr;
    parts &= kItemPartsAll;
    std::size_t front = parts_size(parts);
    std::size_t size = front + offsetof(Item, text) + length + 1;
    auto* block = static_cast<char*>(arena_alloc_record(doc->arena, size));
    if (!block) return nullptr;
    auto* item = reinterpret_cast<Item*>(block + front);
    item->parts = parts;
    if (text) std::memcpy(item->text, text, length);
    return item;
}

// The item's attributes and the item itself, each through the arena.
void item_release(Arena* arena, Item* item)
{
    ItemTagPart* tag = item_tag_part(item);
    Attribute* a = tag ? tag->firstAttribute : nullptr;
    while (a) {
        Attribute* next = a->next;
        arena_free(arena, a);
        a = next;
    }
    arena_free(arena, item_block(item));
}

}  // namespace

Document* doc_create(const char* name)
{
    if (!name) name = "";
    auto* doc = static_cast<Document*>(mem_alloc(sizeof(Document)));
    if (!doc) return nullptr;
    std::size_t n = std::strlen(name);
    doc->name = static_cast<char*>(mem_alloc(n + 1));
    if (!doc->name) {
        mem_free(doc);
        return nullptr;
    }
    std::memcpy(doc->name, name, n);
    doc->lineFirstItem = static_cast<Item**>(mem_alloc(sizeof(Item*) * kDocMaxLines));
    doc->lineHeight = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * kDocMaxLines));
    doc->columnFirstItem = static_cast<Item**>(mem_alloc(sizeof(Item*) * kDocMaxColumns));
    doc->columnTop = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * kDocMaxColumns));
    doc->columnBottom = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * kDocMaxColumns));
    doc->imageSpacing = 2;
    doc->arena = arena_create();
    // Layout writes these tables without testing them, so a Document without them is no Document.
    if (!doc->lineFirstItem || !doc->lineHeight || !doc->columnFirstItem || !doc->columnTop || !doc->columnBottom ||
        !doc->arena) {
        doc_destroy(doc);
        return nullptr;
    }
    return doc;
}

void doc_destroy(Document* doc)
{
    if (!doc) return;
    mem_free(doc->name);
    mem_free(doc->lineFirstItem);
    mem_free(doc->lineHeight);
    mem_free(doc->columnFirstItem);
    mem_free(doc->columnTop);
    mem_free(doc->columnBottom);
    string_list_destroy(doc->anchors);
    // The chain goes with the arena, so nothing is unlinked: the walk only counts out what lies
    // inside the arena and releases what it had to take from the heap.
    Item* item = doc->firstItem;
    while (item) {
        Item* next = item->next;
        item_release(doc->arena, item);
        item = next;
    }
    doc->firstItem = nullptr;
    doc->lastItem = nullptr;
    arena_destroy(doc->arena);
    mem_free(doc);
}

Item* doc_add_item(Document* doc, std::uint8_t parts, const char* text, std::size_t length)
{
    if (!doc) return nullptr;
    Item* item = item_new(doc, parts, text, length);
    if (!item) return nullptr;
    if (doc->lastItem) doc->lastItem->next = item;
    else doc->firstItem = item;
    doc->lastItem = item;
    return item;
}

Item* item_insert_after(Document* doc, Item* item, std::uint8_t parts, const char* text, std::size_t length)
{
    if (!doc || !item) return nullptr;
    Item* added = item_new(doc, parts, text, length);
    if (!added) return nullptr;
    added->next = item->next;
    if (!item->next) doc->lastItem = added;
    item->next = added;
    return added;
}

Attribute* item_add_attribute(Document* doc, Item* item, const char* name, std::size_t nameLength, const char* value,
                              std::size_t valueLength)
{
    ItemTagPart* tag = item ? item_tag_part(item) : nullptr;
    if (!tag || !name || nameLength > SIZE_MAX / 4 || valueLength > SIZE_MAX / 4) return nullptr;
    std::size_t size = sizeof(Attribute) + nameLength + 1 + (value ? valueLength + 1 : 0);
    auto* a = static_cast<Attribute*>(arena_alloc_record(doc ? doc->arena : nullptr, size));
    if (!a) return nullptr;
    // The strings follow the record in its block, each terminated by the zeroed block.
    a->name = reinterpret_cast<char*>(a + 1);
    std::memcpy(a->name, name, nameLength);
    if (value) {
        a->value = a->name + nameLength + 1;
        std::memcpy(a->value, value, valueLength);
    }
    if (tag->lastAttribute) tag->lastAttribute->next = a;
    else tag->firstAttribute = a;
    tag->lastAttribute = a;
    return a;
}

void doc_remove_item(Document* doc, Item* item)
{
    if (!doc || !item || !doc->firstItem) return;
    Item* before = nullptr;
    if (doc->firstItem != item) {
        before = doc->firstItem;
        while (before && before->next != item) before = before->next;
        // Not in this chain: nothing to unlink, and not ours to release.
        if (!before) return;
    }
    if (before) before->next = item->next;
    else doc->firstItem = item->next;
    if (doc->lastItem == item) doc->lastItem = before;
    item_release(doc->arena, item);
}

void doc_remove_runs(Document* doc, std::uint8_t state)
{
    if (!doc) return;
    Item* before = nullptr;
    Item* item = doc->firstItem;
    while (item) {
        Item* next = item->next;
        if (item->kind == kKindRun && item->state == state) {
            if (before) before->next = next;
            else doc->firstItem = next;
            if (doc->lastItem == item) doc->lastItem = before;
            item_release(doc->arena, item);
        } else {
            before = item;
        }
        item = next;
    }
}

StringList* string_list_create()
{
    return static_cast<StringList*>(mem_alloc(sizeof(StringList)));
}

void string_list_destroy(StringList* list)
{
    if (!list) return;
    StringEntry* e = list->first;
    while (e) {
        StringEntry* next = e->next;
        mem_free(e);
        e = next;
    }
    mem_free(list);
}

StringEntry* string_list_add(StringList* list, const char* text, std::size_t length)
{
    if (!list || !text || length > SIZE_MAX / 2) return nullptr;
    auto* e = static_cast<StringEntry*>(mem_alloc(offsetof(StringEntry, text) + length + 1));
    if (!e) return nullptr;
    std::memcpy(e->text, text, length);
    if (list->last) list->last->next = e;
    else list->first = e;
    list->last = e;
    return e;
}

bool string_list_has(const StringList* list, const char* s)
{
    if (!list || !s) return false;
    for (const StringEntry* e = list->first; e; e = e->next)
        if (std::strcmp(e->text, s) == 0) return true;
    return false;
}
