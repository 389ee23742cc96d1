# Wraps the CMake build. Quick start: `make run`, `make test`.

PACKAGES := cmake ninja-build g++ make pkg-config locales libgtest-dev libpng-dev libgif-dev \
            libavcodec-dev libavformat-dev libavutil-dev libswresample-dev ffmpeg \
            groff-base dpkg-dev file clang libclang-rt-14-dev unifont time python3 \
            libfluidsynth-dev timgm6mb-soundfont libsdl2-dev nlohmann-json3-dev libonig-dev vim nodejs
# Only for `make deb`: Debian's package checker.
DEB_PACKAGES := lintian
# The programs of the tool chain: what `make run` builds and runs.
PROGRAMS := plmc plmdump plmview plmplay plmlyrics plmnotes plmc-lsp idxroll hueprint bmp2png gif2png
BUILD    := build
ASAN     := build-asan
FUZZ     := build-fuzz
FUZZ_SECONDS ?= 60
PREFIX   ?= /usr/local
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# WERROR=1 (CI) makes every compiler warning an error, WERROR=0 not; without
# WERROR a build folder keeps what it was configured with (off when new).
ifdef WERROR
CMAKE_OPTIONS += -DPLM_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)
endif
# A new build folder is made for Ninja when it is installed (make deps
# installs it), for Make otherwise; a folder keeps the generator it has.
GENERATOR = $(if $(wildcard $(1)/CMakeCache.txt),,$(if $(shell command -v ninja 2>/dev/null),-G Ninja))
SANITIZE_ENV := ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: all deps deps-deb install-packages configure programs build build-asan build-fuzz run test test-normal test-asan fuzz golden-update grammars vsix bench measure-bad-input install deb clean

all: build

# Installs the Debian packages the build needs, only those that are missing.
deps:
	@$(MAKE) --no-print-directory install-packages INSTALL_PACKAGES="$(PACKAGES)"

deps-deb: deps
	@$(MAKE) --no-print-directory install-packages INSTALL_PACKAGES="$(DEB_PACKAGES)"

install-packages:
	@missing=""; for p in $(INSTALL_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) $(call GENERATOR,$(BUILD)) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(CMAKE_OPTIONS) >/dev/null

# The programs alone, without the tests.
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

# Everything: the programs, the tests, the benchmarks and the examples.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The sanitizer build: what its tests run, without the benchmarks.
build-asan: deps
	cmake -S . -B $(ASAN) $(call GENERATOR,$(ASAN)) -DCMAKE_BUILD_TYPE=Debug -DPLM_SANITIZE=ON \
	  $(CMAKE_OPTIONS) >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

# The libFuzzer programs (clang, with ASan and UBSan), fuzz/.
build-fuzz: deps
	cmake -S . -B $(FUZZ) $(call GENERATOR,$(FUZZ)) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLM_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_OPTIONS) >/dev/null
	cmake --build $(FUZZ) -j $(JOBS) --target fuzz_all

# Runs every fuzz target (or those of FUZZ_TARGETS) for FUZZ_SECONDS
# (default 60) and prints, per target, executions, coverage and findings. `make test` replays the saved
# corpora (fuzz/corpus) in both builds.
fuzz: build-fuzz
	@sh fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# Builds the eleven programs of the tool chain (not the tests), compiles the
# bundled example show, lists it, draws its contact sheet with plmview and
# makes its video, then times the example's words to its song with plmlyrics
# and compiles them.
run:
	@echo "Installing the Debian packages the build needs, if any are missing; building the eleven"
	@echo "programs ($(PROGRAMS)): about two minutes on 2 cores; then compiling the example show"
	@echo "examples/demo/demo.epl, listing it, drawing its contact sheet and making its video; then"
	@echo "timing the words of examples/demo/words.txt to its song with plmlyrics and compiling them."
	@$(MAKE) --no-print-directory programs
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

# Writes the editor grammars of EPL (editors/vscode/syntaxes, editors/vim)
# anew from the compiler's command table, after a command or alias was
# added; review them with git diff. A test fails while they differ.
grammars: configure
	cmake --build $(BUILD) --target grammars

# Packs the VS Code extension (editors/vscode) into $(BUILD)/epl-VERSION.vsix,
# for `code --install-extension`.
vsix: configure
	cmake --build $(BUILD) --target vsix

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
# checks its files and dependencies with dpkg-deb, and the package with
# lintian (packaging/check_deb.sh), installing lintian when missing.
deb: deps-deb build
	cmake --build $(BUILD) --target deb

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZ)
