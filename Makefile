# The two commands of the README, plus the benchmarks. Each installs what is missing first.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test bench deps clean

deps:
	./scripts/install-deps

run: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	@if [ -x $(BUILD_DIR)/ui/plovix ]; then exec $(BUILD_DIR)/ui/plovix; \
	else $(BUILD_DIR)/cli/plovix-cli --help 2>/dev/null || echo "The window is not built yet; core tests: make test"; fi

test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	cd $(TEST_BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)
	$(BUILD_DIR)/bench/plovix_bench

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR)

# Sanitizer and fuzz stages, run by CI after `make test`.
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
# ThreadSanitizer runs the whole suite: the window tests start workers, the CLI runs the pool.
TSAN_TESTS ?= .

.PHONY: check-asan check-tsan fuzz ci

check-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON \
	  -DPLOVIX_SANITIZE=address -DPLOVIX_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

check-tsan: deps
	cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON \
	  -DPLOVIX_SANITIZE=thread -DPLOVIX_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS)
	cd $(TSAN_BUILD_DIR) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON \
	  -DCMAKE_CXX_COMPILER=clang++ -DPLOVIX_FUZZ=ON -DPLOVIX_BUILD_UI=OFF -DPLOVIX_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_text_to_int fuzz_board_text fuzz_fast_engine \
	  fuzz_game_file
	./scripts/run-fuzzers $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

ci: test check-asan check-tsan fuzz
