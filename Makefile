# Common flows. Every target builds incrementally under build/.
.PHONY: all deps build check test test-dev test-asan test-tsan test-windows test-package page run dev \
        bench windows package deb installer fuzz icons format tidy clean
# The stages share build folders, the Wine prefix and the page servers' port: one at a time.
.NOTPARALLEL:

all: build

deps:
	./scripts/install-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev

# The quick loop while working: the debug build and its tests.
check: test-dev

# Everything, stage by stage; each stage also runs alone.
test: test-dev test-asan test-tsan test-windows test-package

test-dev: build
	ctest --preset dev

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan

# The installer's test needs the installer, so this stage builds it.
test-windows: installer
	./scripts/with-wine build/windows/wine-prefix ctest --preset windows

test-package: deb
	ctest --preset package

# The release app with the built page; without a display it runs on Xvfb and saves a screenshot.
run: deps
	./scripts/run-app

# The page's development server with hot reload, and the debug app that loads from it.
dev: deps
	./scripts/dev

# Builds the bench preset (release, with the benchmarks), runs the dispatcher benchmark and the side-by-side window benchmark.
bench: deps
	./bench/run-bench

# Both installers, from the built page: the .deb in build/package/ (the release build with
# Debian's hardening flags) and the setup .exe in build/windows/.
package: deb installer

deb: page
	cmake --preset package
	cmake --build --preset package --target package

installer: page windows
	cmake --build --preset windows --target orvane_installer

# The page, built from ui/ into dist/.
page: deps
	cd ui && npm run --silent build

# The x86-64 Windows executable, cross-compiled: build/windows/desktop/orvane_vpn_desktop.exe.
windows: deps
	cmake --preset windows
	cmake --build --preset windows

# Each fuzz target for a fixed time, built with clang and libFuzzer in build/fuzz.
fuzz: deps
	./fuzz/run

# Renders the committed icon files afresh from desktop/icons/icon.svg.
icons: deps
	./desktop/icons/render desktop/icons

format:
	./scripts/format

# clang-tidy over the shell's and the app's sources, as the compile commands say: the debug build's,
# then the Windows build's for the Windows-only files (that build makes their generated headers; the
# GCC-only warning flags in its commands are unknown to clang). Any finding fails it. It runs as many
# files at once as the builds do: CMAKE_BUILD_PARALLEL_LEVEL, or one per core.
tidy_jobs = -j $${CMAKE_BUILD_PARALLEL_LEVEL:-$$(nproc)}
tidy: build windows
	run-clang-tidy-19 $(tidy_jobs) -p build/dev -quiet -warnings-as-errors='*' '^$(CURDIR)/(shell|desktop)/src/'
	run-clang-tidy-19 $(tidy_jobs) -p build/windows -quiet -warnings-as-errors='*' \
	  -extra-arg=-Wno-unknown-warning-option '^$(CURDIR)/(shell/src/win32/|desktop/src/.*windows)'

clean:
	rm -rf build
