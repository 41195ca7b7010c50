# Wirlo: `make run` and `make test` do all set-up on a fresh Debian 12 machine.
PREFIX ?= /usr/local
.PHONY: all deps configure configure-test install build build-test build-asan magazine run test test-fast rules format tidy fuzz bench deb clean

# cmake --build runs make again below this one: without this every step of it is framed by
# "Entering directory" lines.
MAKEFLAGS += --no-print-directory

JOBS ?= 2
# The plain tree's tests wait on the X server and the programs they start more than they
# compute, so twice as many run at once; the sanitizer tree's keep the cores busy at JOBS.
TEST_JOBS ?= 4
BUILD := build
ASAN := build-asan
FUZZ := build-fuzz
BENCH := build-bench
DEB := build-deb
FUZZ_SECONDS ?= 20

all: build

deps:
	@scripts/install-deps.sh

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DWIRLO_SANITIZE=ON -DWIRLO_BENCH=OFF -DWIRLO_WERROR=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

# compile_commands.json is linked beside the sources for clangd and clang-tidy.
configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIRLO_BENCH=OFF >/dev/null
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

# The test trees treat warnings as errors; a plain build (make run, a packager's) does not.
configure-test: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIRLO_BENCH=OFF -DWIRLO_WERROR=ON >/dev/null
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

build-test: configure-test
	@cmake --build $(BUILD) -j $(JOBS)

# `make run` builds what it starts, the reader and the sample issue (packed by the build when
# its sources exist), and what a maker runs next: wirlo-disk and the template `new` copies.
magazine: configure
	@if [ -f issue/CMakeLists.txt ]; then cmake --build $(BUILD) -j $(JOBS) --target wirlo wirlo-issue wirlo-template; \
	 else cmake --build $(BUILD) -j $(JOBS) --target wirlo wirlo-disk; mkdir -p $(BUILD)/issue; fi

run: magazine
	@cd $(BUILD)/issue && ../wirlo

# The programs, their manual pages, the desktop entry and icons, and the sample issue under
# PREFIX; the desktop entry names the issue's installed place, so PREFIX goes in at configure.
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIRLO_BENCH=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target wirlo wirlo-disk wirlo-issue wirlo-icons wirlo-screenshot
	@cmake --install $(BUILD) --prefix $(PREFIX)

rules:
	@scripts/check-rules.sh

# Formatting of the whole tree, and clang-tidy on what the last commit changed (it reads the
# plain tree's compile_commands.json).
format: build-test
	@scripts/check-format.sh $(BUILD)

# clang-tidy over every source of src/ and tools/, not only what the last commit changed.
tidy: configure-test
	@scripts/check-format.sh $(BUILD) all

test: rules format
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)
	@$(MAKE) build-asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The inner loop: the unit and tool tests of the plain tree, without the X server ones.
test-fast: rules build-test
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) -LE xvfb

# Each target runs FUZZ_SECONDS under a memory and a per-input time limit (FUZZ_RSS_MB,
# FUZZ_TIMEOUT); the closing table gives per target its executions, coverage and crashes.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIRLO_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)
	@scripts/run-fuzzers.sh $(FUZZ)/fuzz $(FUZZ_SECONDS)

bench: deps
	@cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=Release -DWIRLO_TESTS=OFF -DWIRLO_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@for b in $(BENCH)/bench/bench_*; do echo "== $$b"; $$b --benchmark_repetitions=3 --benchmark_report_aggregates_only=true || exit 1; done

# The Debian package, built from a copy of the tree and checked with lintian, blhc and
# hardening-check: $(DEB)/wirlo_VERSION_ARCH.deb, for `apt install ./$(DEB)/wirlo_*.deb`.
deb:
	@scripts/install-deps.sh deb
	@JOBS=$(JOBS) scripts/build-deb.sh $(DEB)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ) $(BENCH) $(DEB) build-repro
