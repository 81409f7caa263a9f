# Front door: `make run` starts ZAN on a bundled example, `make test` builds and runs
# every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE ?= examples/revers.mec

.PHONY: all deps build run python test test-cluster bench asan tsan fuzz clean

# Package groups of tools/setup.sh that the test suite needs beyond the machine image.
TEST_DEPS ?= terminal figures python

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The examples are copied into a fresh scratch folder first, so that the curves a
# session saves land there and not among the bundled files, and every run starts from
# the examples as shipped; the previous session's folder is kept beside it. Only the
# program is built.
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target zan
	@if [ -d $(BUILD)/session ]; then rm -rf $(BUILD)/session.previous; \
	  mv $(BUILD)/session $(BUILD)/session.previous; \
	  echo "make run: the files of the previous session are kept in $(BUILD)/session.previous/"; fi
	@mkdir -p $(BUILD)/session
	@cp examples/*.mec $(BUILD)/session/
	@if [ -f $(EXAMPLE) ]; then cd $(BUILD)/session && $(abspath $(BUILD))/zan $(notdir $(EXAMPLE)); \
	else cd $(BUILD)/session && $(abspath $(BUILD))/zan; fi

deps:
	tools/setup.sh $(TEST_DEPS)

# The Python module (with the program its tests run), after the packages it needs.
# Start Python with tools/zan-python: the interpreter the module was built for, with
# the module on its path, whatever python3 comes first on PATH. A session folder with
# the examples is made when there is none, for the README's first lines.
python: $(BUILD)/CMakeCache.txt
	tools/setup.sh python
	cmake -S . -B $(BUILD) -DZAN_PYTHON=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zan_python
	@if [ ! -d $(BUILD)/session ]; then mkdir -p $(BUILD)/session && cp examples/*.mec $(BUILD)/session/; fi
	@echo "make python: the module is in $(BUILD)/python/; start Python with tools/zan-python"

# The suite takes in the Python module's tests: the build is configured with the
# module and the PNG/PDF figures required, so that a missing package stops it instead
# of skipping them. The suites build with warnings as errors (ZAN_WERROR), so that no
# warning lands, and the tree's layout is checked first (tools/check-format.sh).
test: deps $(BUILD)/CMakeCache.txt
	tools/check-format.sh
	cmake -S . -B $(BUILD) -DZAN_PYTHON=ON -DZAN_FIGURES=ON -DZAN_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# An analysis grid as a Slurm job array on a one-node Slurm started on this machine
# (root only: it starts munged, slurmctld and slurmd), compared with a one-machine run.
test-cluster: build
	tools/setup.sh cluster
	cluster/slurm/test-one-node.sh $(BUILD)/zan

bench: build
	$(BUILD)/zan_bench

# The same suite built by clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (float-to-integer overflow included); the first report fails the run.
asan: deps
	tools/setup.sh clang
	CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZAN_SANITIZE=ON -DZAN_PYTHON=ON -DZAN_FIGURES=ON -DZAN_WERROR=ON
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets for every reader, both command lines and the engine (clang),
# each run for FUZZ_SECONDS from seeds the program's writers make; see fuzz/run.sh.
FUZZ_SECONDS ?= 60
fuzz:
	tools/setup.sh clang
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAN_FUZZ=ON -DZAN_WERROR=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzz_all
	fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

# The suite under ThreadSanitizer: simulations running side by side in threads.
tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZAN_TSAN=ON -DZAN_WERROR=ON
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-tsan
