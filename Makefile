# make          builds build/scansim
# make demo     builds and measures each sequence's example protocol, a line a sequence
# make test     builds every deliverable (native, 32-bit Windows, PowerPC), passes every test and a short random-edit
#               walk under the sanitizers
# make bench    the speed benchmarks, release build
# make format   formats the sources; make format-check only checks them
# make tidy     clang-tidy over every source, with the checks of .clang-tidy
JOBS ?= 6
NATIVE := build
WINDOWS := build/windows
POWERPC := build/powerpc
SANITIZE := build/sanitize
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)

.PHONY: all packages native windows powerpc dist demo test bench sanitize sanitize-walk format format-check tidy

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

# The demo builds what it plays (scansim, the plug-ins and the controller programs), not the tests and benchmarks.
demo: $(NATIVE)/build.ninja
	cmake --build $(NATIVE) -j $(JOBS) --target scansim
	tools/demo.sh $(NATIVE)/scansim

test: native dist format-check sanitize-walk
	tools/check-includes.sh .
	tools/check-exports.sh $(NATIVE)/dist/host
	SEQ_REQUIRE_CROSS=1 ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

sanitize: | packages
	cmake --preset sanitize
	cmake --build $(SANITIZE) -j $(JOBS)
	ctest --test-dir $(SANITIZE) --output-on-failure -j $(JOBS)

# The random-edit walk under AddressSanitizer and UndefinedBehaviorSanitizer: only the walk and what it drives (the
# platform, scansim's core, the plug-ins and controller programs) are built, in the sanitizer build folder. A report
# of either sanitizer ends its process with status 86, which the walk counts as a crash.
WALK_SANITIZED := ASAN_OPTIONS=exitcode=86 UBSAN_OPTIONS=exitcode=86 $(SANITIZE)/walk
sanitize-walk: | packages
	cmake --preset sanitize
	cmake --build $(SANITIZE) -j $(JOBS) --target walk
	$(WALK_SANITIZED) --seed 1 --edits 6 --forced 6 --scanners 3t --cap 20 --memory 0 --jobs $(JOBS)

bench: native
	@[ -x $(NATIVE)/bench/benchmarks ] && $(NATIVE)/bench/benchmarks || echo "no benchmarks built"

format:
	@clang-format -i $(SOURCES)

format-check: | packages
	@clang-format --dry-run --Werror $(SOURCES) && echo "Formatting checked"

tidy: $(NATIVE)/build.ninja
	run-clang-tidy -p $(NATIVE) -j $(JOBS) -quiet $(filter %.cpp,$(SOURCES)) 2>&1 | \
	    tee $(NATIVE)/tidy.log | grep -E 'warning:|error:' | sort -u; \
	! grep -qE 'warning:|error:' $(NATIVE)/tidy.log
