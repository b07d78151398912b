# Set-up on a fresh Debian machine:
#   make run    install what is missing, build, open the window
#   make test   install, build both targets, run every test
#   make dist   the source release, the Debian package and the Windows zip,
#               in dist/ (only what they need is built)
#   make install [PREFIX=/usr/local] [DESTDIR=]   install the Linux build
.PHONY: all deps linux linux-sanitize encoder-linux encoder-linux-asan encoder-win32 win32 fuzz-targets deb test test-linux test-win32 run bench fuzz dist install clean

JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local
CONFIGURE_LINUX = cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
  -DVORELDA_MENCODER_LINUX_DIR="$$(cat build/mencoder-linux.dir)" \
  -DVORELDA_MENCODER_LINUX_ASAN_DIR="$$(cat build/mencoder-linux-asan.dir 2>/dev/null)"
CONFIGURE_WIN32 = cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DVORELDA_MENCODER_DIR="$$(cat build/mencoder-win32.dir)"

all: linux win32

deps:
	@bash scripts/deps.sh

linux: deps encoder-linux
	$(CONFIGURE_LINUX)
	cmake --build build/linux -j$(JOBS)

# The Linux tests once more, with AddressSanitizer and UBSan.
linux-sanitize: deps encoder-linux
	cmake -S . -B build/linux-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORELDA_SANITIZE=ON -DVORELDA_BENCH=OFF \
	  -DVORELDA_MENCODER_LINUX_DIR="$$(cat build/mencoder-linux.dir)"
	cmake --build build/linux-sanitize -j$(JOBS)

# The project's encoder, the same sources and patches for both: built from
# Debian's sources once per machine and cached outside the clone; the script
# prints its folder. The Windows zip carries mencoder.exe; the Linux program
# and its package carry mencoder.
encoder-linux: deps
	mkdir -p build
	bash packaging/mencoder/build.sh linux >build/mencoder-linux.dir

# The same encoder with AddressSanitizer and UBSan, for the fuzzer and the
# tests of damaged videos; never shipped.
encoder-linux-asan: deps
	mkdir -p build
	bash packaging/mencoder/build.sh linux-asan >build/mencoder-linux-asan.dir

encoder-win32: deps
	mkdir -p build
	bash packaging/mencoder/build.sh win32 >build/mencoder-win32.dir

win32: deps encoder-win32
	$(CONFIGURE_WIN32)
	cmake --build build/win32 -j$(JOBS)

# The Debian package, built by dpkg-buildpackage from the source release.
deb: deps encoder-linux
	$(CONFIGURE_LINUX)
	JOBS=$(JOBS) cmake --build build/linux --target deb

# The libFuzzer targets, built with clang; the tests run each for a few seconds.
fuzz-targets: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -DVORELDA_FUZZ=ON -DVORELDA_TESTS=OFF \
	  -DVORELDA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/fuzz --target fuzz_targets -j$(JOBS)

# The encoder's sanitizer build comes first: the Linux tests run damaged
# videos through it when it is there.
test: encoder-linux-asan linux win32 linux-sanitize deb fuzz-targets
	@bash scripts/test.sh

run: linux
	build/linux/vorelda

bench: linux win32
	@bash bench/run.sh

fuzz: deps encoder-linux-asan
	@bash scripts/fuzz.sh

# Each build makes its packages and writes their paths to dist.txt.
dist: deb encoder-win32
	$(CONFIGURE_WIN32)
	cmake --build build/win32 --target zip -j$(JOBS)
	mkdir -p dist
	cp $$(cat build/linux/dist.txt) $$(cat build/win32/dist.txt) dist/
	@ls -l dist

install: linux
	DESTDIR="$(DESTDIR)" cmake --install build/linux --prefix "$(PREFIX)"

clean:
	rm -rf build dist
