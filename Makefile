# Common flows. Every target builds incrementally under build/.
.PHONY: all deps build test run dev bench windows format tidy clean

all: build

deps:
	./scripts/install-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev

test: deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset windows
	cmake --build --preset windows
	./scripts/with-wine build/windows/wine-prefix ctest --preset windows

# The release app with the built page; without a display it runs on Xvfb and saves a screenshot.
run: deps
	./scripts/run-app

# The page's development server with hot reload, and the debug app that loads from it.
dev: deps
	./scripts/dev

# Builds the release preset, runs the dispatcher benchmark and the side-by-side window benchmark.
bench: deps
	./bench/run-bench

# The x86-64 Windows executable, cross-compiled: build/windows/desktop/orvane_vpn_desktop.exe.
windows: deps
	cmake --preset windows
	cmake --build --preset windows

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

tidy: build
	git ls-files 'shell/*.cpp' 'desktop/*.cpp' | xargs clang-tidy -p build/dev --quiet

clean:
	rm -rf build
