# Common flows. Every target builds incrementally under build/.
.PHONY: all deps build test run dev bench format tidy clean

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

bench: deps
	cmake --preset release
	cmake --build --preset release
	./build/release/bench/dispatcher_bench --benchmark_min_time=0.2

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

tidy: build
	git ls-files 'shell/*.cpp' 'desktop/*.cpp' | xargs clang-tidy -p build/dev --quiet

clean:
	rm -rf build
