# Quick start: `make demo` runs the product, `make test` builds and passes every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test format format-check test-sanitized fuzz-smoke fuzz bench demo clean

all: build

deps:
	@bash scripts/install-deps.sh
	@bash scripts/install-browser-deps.sh
	@bash scripts/install-nginx-deps.sh
	@bash scripts/install-postgresql-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

test: build
	$(MAKE) format-check
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) test-sanitized
	$(MAKE) fuzz-smoke

# Every tracked C++ file follows .clang-format: `make format` rewrites them,
# the check (part of `make test`) lists the files that differ and fails.
CXX_SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

format: deps
	@clang-format -i $(CXX_SOURCES)

format-check: deps
	@clang-format --dry-run --Werror $(CXX_SOURCES) && echo "format check: every C++ file follows .clang-format"

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer;
# any report fails the test that caused it. Qt itself is not instrumented:
# tests/sanitizer/lsan.supp names the leaks inside it that are not ours.
ASAN_BUILD_DIR ?= build-asan
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0

test-sanitized: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJUDGEWEB_SANITIZE=ON
	cmake --build $(ASAN_BUILD_DIR) -j$(JOBS)
	cd $(ASAN_BUILD_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j$(JOBS) -LE browser

# libFuzzer targets (clang, in build-fuzz): a short run of each for the
# tests, a longer one by hand.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SMOKE_SECONDS ?= 10
FUZZ_SECONDS ?= 60

fuzz-smoke:
	BUILD_DIR=$(CURDIR)/$(FUZZ_BUILD_DIR) JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_SMOKE_SECONDS)

fuzz:
	BUILD_DIR=$(CURDIR)/$(FUZZ_BUILD_DIR) JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_SECONDS)

# Tables of requests per second and latencies, soak and fault checks, and
# the template and runner benchmarks. Never part of the tests.
bench:
	BUILD_DIR=$(CURDIR)/build-bench JOBS=$(JOBS) bash bench/run.sh

# The demo builds only the programs it runs (judgeweb, judgectl, judged,
# progrun and the sandbox agent) and installs only what building them
# needs: no test suite, browser or proxy, so a first run stays quick.
demo:
	bash scripts/demo.sh

clean:
	rm -rf $(BUILD_DIR)
