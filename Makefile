# Common flows. Every target builds incrementally under build/.
.PHONY: all deps build check test test-dev test-asan test-tsan test-windows test-package page run dev \
        bench soak windows package deb installer fuzz icons format tidy clean
# The stages share build folders and the Wine prefix: one at a time.
.NOTPARALLEL:

all: build

deps:
	./scripts/install-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev

# The quick loop while working: the debug build and its tests.
check: test-dev

# Everything, stage by stage, then a table of how each stage ended and its time; each stage also
# runs alone and prints its own result and time when it ends (scripts/stage).
test: deps
	@./scripts/test-stages test-dev test-asan test-tsan test-windows test-package

test-dev: deps
	@./scripts/stage $@ sh -c '$(MAKE) --no-print-directory build && ctest --preset dev'

test-asan: deps
	@./scripts/stage $@ sh -c 'cmake --preset asan && cmake --build --preset asan && ctest --preset asan'

test-tsan: deps
	@./scripts/stage $@ sh -c 'cmake --preset tsan && cmake --build --preset tsan && ctest --preset tsan'

# The installer's test needs the installer, so this stage builds it. Without the .NET SDK, which
# restores the WebView2 SDK, the stage cannot run and says so.
test-windows: deps
	@./scripts/stage $@ sh -c './scripts/needs-webview2-sdk && $(MAKE) --no-print-directory installer && \
	  ./scripts/with-wine build/windows/wine-prefix ctest --preset windows'

test-package: deps
	@./scripts/stage $@ sh -c '$(MAKE) --no-print-directory deb && ctest --preset package'

# The release app with the built page; without a display it runs on Xvfb and saves a screenshot.
run: deps
	./scripts/run-app

# The page's development server with hot reload, and the debug app that loads from it.
dev: deps
	./scripts/dev

# Builds the bench preset (release, with the benchmarks), runs the dispatcher benchmark and the side-by-side window benchmark.
bench: deps
	./bench/run-bench

# The release app with its real page for an hour, its memory, descriptors and threads read as it
# goes; `./bench/soak --minutes 3` is a quick look.
soak: deps
	./bench/soak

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

# clang-tidy over the shell's and the app's sources, in the debug and the Windows builds
# (scripts/tidy); any finding fails it.
tidy: build windows
	@./scripts/stage $@ ./scripts/tidy

clean:
	rm -rf build
