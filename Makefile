# Set-up on a fresh Debian machine:
#   make run    install what is missing, build, open the window
#   make test   install, build both targets, run every test
#   make dist   the Debian package and the Windows zip, in dist/
#   make install [PREFIX=/usr/local] [DESTDIR=]   install the Linux build
.PHONY: all deps linux win32 test test-linux test-win32 run bench fuzz dist install clean

JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
PREFIX ?= /usr/local

all: linux win32

deps:
	@bash scripts/deps.sh

linux: deps
	cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build/linux -j$(JOBS)

win32: deps
	cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
	cmake --build build/win32 -j$(JOBS)

test: linux win32
	@bash scripts/test.sh

run: linux
	build/linux/vorelda

bench: linux win32
	@bash bench/run.sh

fuzz: deps
	@bash scripts/fuzz.sh

# Each build makes its package and writes its path to dist.txt.
dist: linux win32
	mkdir -p dist
	cp $$(cat build/linux/dist.txt) $$(cat build/win32/dist.txt) dist/
	@ls -l dist

install: linux
	DESTDIR="$(DESTDIR)" cmake --install build/linux --prefix "$(PREFIX)"

clean:
	rm -rf build dist
