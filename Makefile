# The newcomer's commands. Everything real lives in CMake and scripts/.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS ?= $(shell nproc)

.PHONY: all deps configure test demo bench soak fuzz windows test-windows package clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/ensure-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUIBOL_SANITIZE=$(SANITIZE) >/dev/null

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Closes a week on the bundled demo board and shows the bulletin.
demo:
	@scripts/demo $(BUILD)

# The benchmark of docs/performance.md (some twenty minutes); writes its
# report to standard output.
bench: deps
	@scripts/bench --players 1000,10000,100000 --runs 5

# The long crash soak: quibol /R ended 5,000 times over 5,000 players, each
# time followed by a recovery run and the before-or-after check (about half
# an hour).
soak: all
	QUIBOL_CRASH_KILLS=5000 QUIBOL_CRASH_SECONDS=7200 \
	  $(BUILD)/tests/crash/crash_tests --gtest_filter='CrashTest.AnEndedClose*'

# A minute of fuzzing for each target.
fuzz:
	@scripts/ensure-deps fuzz
	@fuzz/run.sh 60

# The four programs for 64-bit Windows, cross-built with mingw-w64 in
# build-win/, and build-win/quibol-windows.zip with a README.txt and the
# licence, LICENSE.txt.
windows:
	@scripts/windows build-win

# The Windows build's tests under wine, and its programs end to end against
# the Linux build's.
test-windows:
	@scripts/test-windows $(BUILD) build-win

# A Debian package of the Linux build in build-package/, built with the
# hardening Debian gives its own packages: a fortified C library, stack
# protection, and relocations resolved and made read-only at start. Its files
# carry the time of the last commit, not the time of the build, so that two
# builds of one commit give the same package byte for byte.
SOURCE_DATE_EPOCH ?= $(shell git -C $(CURDIR) log -1 --format=%ct 2>/dev/null)
HARDENING_CXXFLAGS := -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security
HARDENING_LDFLAGS := -Wl,-z,relro -Wl,-z,now
package:
	@scripts/ensure-deps package
	@cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIBOL_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="$(HARDENING_CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(HARDENING_LDFLAGS)" >/dev/null
	$(if $(SOURCE_DATE_EPOCH),SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH)) cmake --build build-package -j $(JOBS) --target package

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz build-win build-package
