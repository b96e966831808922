# make          builds build/scansim
# make demo     builds and measures each sequence's example protocol, a line a sequence
# make test     builds every deliverable (native, 32-bit Windows, PowerPC) and passes every test
# make bench    the speed benchmarks, release build
# make format   formats the sources; make format-check only checks them
JOBS ?= 6
NATIVE := build
WINDOWS := build/windows
POWERPC := build/powerpc
SANITIZE := build/sanitize
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

.PHONY: all packages native windows powerpc dist demo test bench sanitize format format-check

all: native

packages:
	@tools/install-packages.sh

$(NATIVE)/build.ninja: | packages
	cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=Release

native: $(NATIVE)/build.ninja
	cmake --build $(NATIVE) -j $(JOBS)

windows: | packages
	cmake -S . -B $(WINDOWS) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/windows-i686.cmake
	cmake --build $(WINDOWS) -j $(JOBS)

powerpc: | packages
	cmake -S . -B $(POWERPC) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/powerpc.cmake
	cmake --build $(POWERPC) -j $(JOBS)

dist: windows powerpc
	tools/gather-dist.sh $(NATIVE)/dist $(WINDOWS) $(POWERPC)

demo: native
	tools/demo.sh $(NATIVE)/scansim

test: native dist format-check
	tools/check-exports.sh $(NATIVE)/dist/host
	SEQ_REQUIRE_CROSS=1 ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

sanitize: | packages
	cmake --preset sanitize
	cmake --build $(SANITIZE) -j $(JOBS)
	ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

bench: native
	@[ -x $(NATIVE)/bench/benchmarks ] && $(NATIVE)/bench/benchmarks || echo "no benchmarks built"

format:
	@clang-format -i $(SOURCES)

format-check: | packages
	@clang-format --dry-run --Werror $(SOURCES) && echo "Formatting checked"
