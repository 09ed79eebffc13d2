#!/usr/bin/env bash
# Installs every Debian package the build needs (skipping what is present),
# then configures and builds the project in build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  g++ cmake ninja-build pkg-config
  # Keeps rebuilds (and builds of other checkouts) to what changed.
  ccache
  qt6-base-dev qt6-charts-dev qt6-declarative-dev qt6-svg-dev libgl-dev
  qml6-module-qtquick qml6-module-qtqml-workerscript
  libsqlite3-dev sqlite3 libpugixml-dev libxlsxwriter-dev libgsf-1-dev
  # A fast hash of the models' outputs: what a save compares to skip rewriting them.
  libxxhash-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libqscintilla2-qt6-dev
  # Qt SQL's drivers for the databases that the Scoring panel reads, and a
  # PostgreSQL and MariaDB servers that the scoring tests start in a scratch
  # folder, and unixODBC's SQLite driver that they read a file through as an
  # ODBC source.
  libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-mysql libqt6sql6-odbc
  postgresql mariadb-server-core mariadb-client-core libsqliteodbc
  # Reads run databases of the previous generation (Jet 4) when they are opened.
  mdbtools-dev
  fonts-dejavu-core
  # The compilers, interpreters and simulator that the code generator's
  # tests build and run the generated code of each language with: C and C++
  # (gcc, g++ above), Python, JavaScript (node), Java (javac, java), Perl,
  # PHP, R (Rscript), Fortran (gfortran), Pascal (fpc), Ada (gnatmake,
  # gnatchop) and Verilog (iverilog, vvp). Outside CI a test skips a language
  # whose tool is missing and says which; under CI it fails.
  python3 nodejs default-jdk-headless perl php-cli r-base-core gfortran fp-compiler gnat iverilog
  # Recalculates the deployed workbooks in the deployment tests (skipped
  # when missing outside CI, failed under CI).
  libreoffice-calc-nogui
  # A virtual display and a keyboard for the walk-through pictures
  # (scripts/walkthrough.sh).
  xvfb xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
FLAGS=()
if [ -n "${CI:-}" ]; then
  # CI keeps line tables for the stack traces but not the full debug
  # information: about a third less compile time.
  FLAGS+=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
  # The tests' own sources, the larger part of the build, are compiled
  # without the optimiser (the code they drive keeps -O2), and CTest runs each
  # test program once instead of once per test case: a process per case
  # costs more than most cases.
  FLAGS+=(-DMRVN_TEST_CODE_FLAGS="-O0 -g0" -DMRVN_TEST_CASES=OFF)
  # Each test folder's sources are compiled a group at a time (a unity
  # build): about half the work of the tests' own code. The layers, the
  # control library and the shell are compiled so too.
  FLAGS+=(-DMRVN_UNITY_TESTS=ON -DMRVN_UNITY_LIBS=ON)
  # The benchmarks are built, so that they keep compiling, but never run
  # here: their own code needs no optimiser.
  FLAGS+=(-DMRVN_BENCH_CODE_FLAGS="-O0 -g0")
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "${FLAGS[@]}"
cmake --build build -j "$(nproc)"
