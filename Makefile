# `make run` and `make test` (or `./dev run` and `./dev test` where make is not installed yet).
# Both install what is missing from Debian's packages first. `make fuzz TARGET=chunks` runs one fuzz
# target until Ctrl+C (or FUZZ_SECONDS); the targets are listed in tests/fuzz/README.md.
# `make format` formats every C++ file; `make lint` runs clang-tidy and the class sizes (scripts/lint).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_CORPUS ?= tests/fuzz/corpus-run
FUZZ_SECONDS ?= 0
CI_FUZZ_SECONDS ?= 60
FUZZ_TARGETS = chunks window cli diagnosis containers manifest metadata
TARGET ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
FUZZ_CXX ?= clang++-14

# Any sanitizer report ends the process with an error; leaks are reported at exit. The only
# suppressions are for system libraries (see the file). One symbolizer everywhere, so that the
# frames the suppressions match are named alike on every machine (package llvm-14).
SYMBOLIZER ?= /usr/lib/llvm-14/bin/llvm-symbolizer
SANITIZER_ENV = \
  ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:external_symbolizer_path=$(SYMBOLIZER) \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:external_symbolizer_path=$(SYMBOLIZER) \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0

FUZZ_FLAGS = -timeout=10 -max_len=20000 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix=$(CURDIR)/$(FUZZ_BUILD)/

.PHONY: all deps configure build run test test-format test-build test-asan test-fuzz fuzz fuzz-target fuzz-build \
  package lint-package format lint clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) --parallel $(JOBS)

run: build
	$(BUILD)/ui/velmaris

# The format of every C++ file, the normal suite, the same suite built with the sanitizers, then a
# bounded fuzz run.
test: test-format test-build test-asan test-fuzz

# Fails on a C++ file that clang-format would change; hand-laid tables sit inside
# `// clang-format off` / `// clang-format on`.
test-format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror

format: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 -i

# Not part of `make test`: clang-tidy over compile_commands.json, and classes over about 250 lines.
lint: build
	JOBS=$(JOBS) scripts/lint $(BUILD)

test-build: build
	ctest --test-dir $(BUILD) --output-on-failure --parallel $(JOBS)

# ctest lists the tests of each program when it runs them, so only ctest needs the options.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARIS_SANITIZE=ON \
	  -DVELMARIS_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) --parallel $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure --parallel $(JOBS)

fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DVELMARIS_FUZZ=ON -DVELMARIS_BUILD_UI=OFF -DVELMARIS_BUILD_CLI=OFF -DVELMARIS_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) --parallel $(JOBS) --target velmaris_fuzz_all
	mkdir -p $(addprefix $(FUZZ_CORPUS)/,$(FUZZ_TARGETS))

# Each target for its share of CI_FUZZ_SECONDS, new inputs kept in FUZZ_CORPUS beside the checked-in
# seeds. Fails on a crash, a leak, a timeout, a sanitizer report or a broken invariant.
test-fuzz: fuzz-build
	@for target in $(FUZZ_TARGETS); do \
	  echo "fuzz target $$target"; \
	  $(SANITIZER_ENV) $(FUZZ_BUILD)/tests/fuzz/velmaris_fuzz_$$target $(FUZZ_FLAGS) \
	    -max_total_time=$$(( $(CI_FUZZ_SECONDS) / $(words $(FUZZ_TARGETS)) )) \
	    $(FUZZ_CORPUS)/$$target tests/fuzz/corpus/$$target || exit 1; \
	done

fuzz: fuzz-target fuzz-build
	$(SANITIZER_ENV) $(FUZZ_BUILD)/tests/fuzz/velmaris_fuzz_$(TARGET) $(FUZZ_FLAGS) -max_total_time=$(FUZZ_SECONDS) \
	  $(FUZZ_CORPUS)/$(TARGET) tests/fuzz/corpus/$(TARGET)

fuzz-target:
	@test -n "$(filter $(TARGET),$(FUZZ_TARGETS))" || { echo "make fuzz TARGET=NAME, NAME one of: $(FUZZ_TARGETS)"; exit 2; }

# The two Debian packages, in $(BUILD)/packages: velmaris and velmaris-cli.
package: configure
	scripts/install-deps --packaging
	cmake --build $(BUILD) --parallel $(JOBS)
	rm -f $(BUILD)/packages/*.deb
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/packages/*.deb

# lintian is no part of `make test`; scripts/check-fresh-debian runs this on the packages.
lint-package: package
	lintian --fail-on error $(BUILD)/packages/*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
