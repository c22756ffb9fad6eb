# The newcomer's commands. Everything real lives in CMake and scripts/.
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?= OFF
JOBS ?= $(shell nproc)

.PHONY: all deps configure test demo bench fuzz clean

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

# A minute of fuzzing for each target.
fuzz:
	@scripts/ensure-deps fuzz
	@fuzz/run.sh 60

clean:
	rm -rf $(BUILD) build-asan build-bench build-fuzz
