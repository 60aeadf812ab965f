# SPDX-License-Identifier: GPL-3.0-or-later
# The two commands of the README, plus the benchmarks and the Debian package. Each installs
# what is missing first: `make run` and `make package` only what a player's build needs,
# the tests, the fuzzers and the benchmarks their own tools too.
BUILD_DIR ?= build
TEST_BUILD_DIR ?= build-test
PACKAGE_BUILD_DIR ?= build-package
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test bench package check-package deps deps-test deps-package clean

deps:
	./scripts/install-deps

deps-test:
	./scripts/install-deps --test

deps-package:
	./scripts/install-deps --package

# Builds only the two programs: no GoogleTest or Google Benchmark needed.
run: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DPLOVIX_BUILD_TESTS=OFF -DPLOVIX_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target plovix plovix-cli
	exec $(BUILD_DIR)/ui/plovix

test: deps-test
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	cd $(TEST_BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The benchmarks, and plovix-cli for the timings docs/performance.md quotes, in the Release build.
bench: deps-test
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DPLOVIX_BUILD_TESTS=OFF -DPLOVIX_BUILD_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target plovix_bench plovix-cli
	$(BUILD_DIR)/bench/plovix_bench

# build-package/plovix-cli_<version>_<arch>.deb and plovix_<version>_<arch>.deb: the Release
# programs, their desktop files, manual pages and documentation.
package: deps-package
	cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DPLOVIX_BUILD_TESTS=OFF -DPLOVIX_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS)
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB

# The packages that `make package` made, checked as they ship: their fields and contents, and
# lintian with every tag shown (tests/package/debs_test.cmake). CI runs it after the other
# stages: a Release build of the two programs alone, no tests, keeps it short on two cores.
check-package: deps-test package
	cmake -DSOURCE_DIR=$(CURDIR) -DBUILD_DIR=$(abspath $(PACKAGE_BUILD_DIR)) -DMADE=ON \
	  -P tests/package/debs_test.cmake

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR) $(PACKAGE_BUILD_DIR)

# Sanitizer and fuzz stages, run by CI after `make test`.
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
# ThreadSanitizer runs the whole suite: the window tests start workers, the CLI runs the pool.
TSAN_TESTS ?= .

PORTABLE_BUILD_DIR ?= build-portable

.PHONY: check-asan check-tsan check-portable fuzz ci

check-asan: deps-test
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON \
	  -DPLOVIX_SANITIZE=address -DPLOVIX_BUILD_BENCH=OFF
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

check-tsan: deps-test
	cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON \
	  -DPLOVIX_SANITIZE=thread -DPLOVIX_BUILD_BENCH=OFF
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS)
	cd $(TSAN_BUILD_DIR) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The core and search tests with the x86 paths compiled out, as every other processor builds
# them: an arm64 or ppc64el build breaks here first.
check-portable: deps-test
	cmake -S . -B $(PORTABLE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON \
	  -DPLOVIX_X86_PATHS=OFF -DPLOVIX_BUILD_UI=OFF -DPLOVIX_BUILD_BENCH=OFF
	cmake --build $(PORTABLE_BUILD_DIR) -j $(JOBS) --target core_tests search_tests
	XDG_DATA_HOME=$(CURDIR)/$(PORTABLE_BUILD_DIR)/xdg-data-home $(PORTABLE_BUILD_DIR)/tests/core/core_tests
	XDG_DATA_HOME=$(CURDIR)/$(PORTABLE_BUILD_DIR)/xdg-data-home $(PORTABLE_BUILD_DIR)/tests/search/search_tests

fuzz: deps-test
	cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLOVIX_WERROR=ON \
	  -DCMAKE_CXX_COMPILER=clang++ -DPLOVIX_FUZZ=ON -DPLOVIX_BUILD_UI=OFF -DPLOVIX_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target fuzz_text_to_int fuzz_board_text fuzz_fast_engine \
	  fuzz_game_file fuzz_board_code fuzz_records_line
	./scripts/run-fuzzers $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

ci: test check-asan check-tsan check-portable fuzz check-package
