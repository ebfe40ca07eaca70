# The two entry points of a fresh machine: `make demo` and `make test`.
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup build demo test sanitize asan tsan bench fuzz install privacy-text clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program: the demo needs no test or benchmark.
demo: setup
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target roboshift
	@$(BUILD)/roboshift demo

# PREFIX/bin/roboshift with its scenes and assets in PREFIX/share/roboshift.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The suite (with a short run of each fuzz target), then the same tests under the sanitizers.
# SANITIZE=0 leaves the sanitizer runs out.
SANITIZE ?= 1
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
ifneq ($(SANITIZE),0)
	@$(MAKE) --no-print-directory sanitize
endif

sanitize: asan tsan

# The programs the suite runs: one per folder of tests/ with sources, and the command line.
TEST_PROGRAMS := roboshift $(sort $(patsubst tests/%/,test_%,$(dir $(wildcard tests/*/*.cpp))))

# Every test but the fuzz runs, built with the address and undefined-behaviour sanitizers
# (float-cast-overflow included); the first report fails the test.
asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS) --target $(TEST_PROGRAMS)
	@cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -E '^fuzz_'

# The tests that run code on other threads (push client and behaviour, analytics, ads, suite, two
# engines), under the thread sanitizer; only their programs are built.
TSAN_TESTS := ^(Push|PushLifetime|Analytics|AnalyticsWithoutEngine|AdsFixture|Suite|TwoEngines)\.
tsan: setup
	@cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target test_sdk test_missions test_scenario test_consent
	@cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# Each fuzz target for FUZZ_SECONDS (default 600) or FUZZ_RUNS inputs, one after another.
FUZZ_TARGETS ?= cipher jpeg scene scenario_parse scenario_run
fuzz: setup
	@FUZZ_BUILD_JOBS=$(JOBS) bash scripts/fuzz.sh build
	@FUZZ_SECONDS=$${FUZZ_SECONDS:-600} bash scripts/fuzz.sh run $(FUZZ_TARGETS)

# The packaged privacy text, encrypted again from its plain text with the build's pass phrase.
privacy-text: build
	@$(BUILD)/roboshift cipher encrypt --in assets/UserContent.plain.txt --out assets/UserContent.txt

clean:
	rm -rf build
