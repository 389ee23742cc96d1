# Wraps the CMake build. Quick start: `make run`, `make test`.

PACKAGES := cmake g++ make pkg-config locales libgtest-dev libpng-dev libgif-dev \
            groff-base dpkg-dev file clang libclang-rt-14-dev unifont time python3
BUILD    := build
ASAN     := build-asan
FUZZ     := build-fuzz
FUZZ_SECONDS ?= 60
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
SANITIZE_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: all deps build build-asan build-fuzz run test test-normal test-asan fuzz golden-update bench measure-bad-input install deb clean

all: build

# Installs the Debian packages the build needs, only those that are missing.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DPLM_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

# The libFuzzer programs (clang, with ASan and UBSan), fuzz/.
build-fuzz: deps
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLM_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_all

# Runs every fuzz target (or those of FUZZ_TARGETS) for FUZZ_SECONDS
# (default 60) and prints, per target, executions, coverage and findings. `make test` replays the saved
# corpora (fuzz/corpus) in both builds.
fuzz: build-fuzz
	@sh fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Builds the tool chain, compiles the bundled example show, lists it and
# draws its contact sheet with plmview.
run: build
	@sh examples/run.sh $(BUILD)

test: test-normal test-asan

test-normal: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

test-asan: build-asan
	$(SANITIZE_ENV) ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure

# Records the expected files of the golden tests (tests/golden) anew, after
# a deliberate change; review them with git diff.
golden-update: build
	GOLDEN_UPDATE=1 ctest --test-dir $(BUILD) -R '^golden\.' --output-on-failure

bench: build
	cmake --build $(BUILD) --target bench

# Runs every program under /usr/bin/time on the inputs of the bad-input
# table (docs/bad-input.md), built in a temporary folder, and on the fuzz
# corpora; prints the largest time and memory per program and every run
# over 2 s or 300 MB or ended by a signal. A measurement, not a test.
measure-bad-input: build
	python3 tests/measure_bad_input.py $(BUILD)/bin

# Installs the programs into PREFIX/bin, their manual pages into
# PREFIX/share/man/man1 and the README and language reference into
# PREFIX/share/doc/plm (DESTDIR, when set, is put before PREFIX). Uses sudo
# only when the target folder is not writable.
install: build
	@target="$(DESTDIR)$(PREFIX)"; while [ ! -e "$$target" ]; do target=$$(dirname "$$target"); done; \
	if [ -w "$$target" ]; then run=""; else run="$(SUDO)"; fi; \
	echo "$$run cmake --install $(BUILD) --prefix $(PREFIX)"; \
	$$run env DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Builds the Debian package $(BUILD)/deb/plm_VERSION_ARCH.deb with CPack and
# checks its files and dependencies with dpkg-deb (packaging/check_deb.sh).
deb: build
	cmake --build $(BUILD) --target deb

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
