# The two entry points of a fresh machine: `make demo` and `make test`.
PRESET ?= default
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup build demo test asan bench fuzz install privacy-text clean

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

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test but the fuzz run, built with the address and undefined-behaviour sanitizers.
asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build build/asan -j $(JOBS)
	@cd build/asan && ctest --output-on-failure -j $(JOBS) -E fuzz

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

# The packaged privacy text, encrypted again from its plain text with the build's pass phrase.
privacy-text: build
	@$(BUILD)/roboshift cipher encrypt --in assets/UserContent.plain.txt --out assets/UserContent.txt

clean:
	rm -rf build
