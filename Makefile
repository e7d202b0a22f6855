# The two everyday commands are `make run` and `make test`; both install what is missing first.
BUILD       ?= build
JOBS        ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DORVISTO_WERROR=ON
endif

FORMAT_FILES = $(shell find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null)

.PHONY: all setup build run test package bench sanitize tsan fuzz format format-check clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/bin/Orvisto2 ]; then \
		$(BUILD)/bin/Orvisto2 $(BUILD)/bin/examples/demo.ovb; \
	else \
		echo "Everything is built, but the catalogue window (Orvisto2) is not built yet."; \
	fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Debian package of what `cmake --install` installs, with its debug symbols beside it, checked by
# lintian: build/package/orvisto_<version>_amd64.deb and orvisto-dbgsym_<version>_amd64.ddeb.
package: build
	@scripts/setup.sh package
	@rm -rf $(BUILD)/package
	@cd $(BUILD) && cpack -G DEB
	@lintian --fail-on error $(BUILD)/package/*.deb $(BUILD)/package/*.ddeb

bench: build
	@$(BUILD)/bin/orvisto-bench $(BENCH_ARGS)

# The whole test suite under the address, leak and undefined-behaviour sanitizers, in its own build
# folder. Leaks inside system libraries the tests load (tests/lsan.supp) are not ours to mend.
sanitize: setup
	@cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVISTO_SANITIZE=ON \
		-DORVISTO_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
		UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The whole test suite under the thread sanitizer (clang), in its own build folder: the two-thread
# parsing, deciphering, loading and sorting of large bases run there with their thresholds lowered.
tsan: setup
	@scripts/setup.sh clang
	@CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DORVISTO_SANITIZE_THREAD=ON -DORVISTO_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	@TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1" \
		ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS, starting from its seed corpus.
fuzz: setup
	@scripts/setup.sh clang
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DORVISTO_FUZZ=ON -DORVISTO_SANITIZE=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(patsubst tests/fuzz/%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp))
	@set -e; for f in tests/fuzz/fuzz_*.cpp; do \
		name=$$(basename $$f .cpp); short=$${name#fuzz_}; \
		mkdir -p build-fuzz/corpus/$$short; \
		echo "== $$name for $(FUZZ_SECONDS) s"; \
		ASAN_OPTIONS=detect_leaks=0 build-fuzz/bin/$$name -max_total_time=$(FUZZ_SECONDS) \
			-artifact_prefix=build-fuzz/$$short- build-fuzz/corpus/$$short tests/fuzz/corpus/$$short \
			2>&1 | tail -n 3; \
	done

format:
	@scripts/setup.sh format
	@clang-format -i $(FORMAT_FILES)

# Fails, naming the lines, when a file differs from what `make format` would make of it.
format-check:
	@scripts/setup.sh format
	@clang-format --dry-run --Werror $(FORMAT_FILES)

clean:
	@rm -rf $(BUILD) build-sanitize build-tsan build-fuzz
