# Sourced by every script that builds: compiler-cache keys relative to the source tree, so that
# a clone or work tree in any other folder (CI's fresh clone) hits what an earlier build filled.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="include_file_mtime,include_file_ctime,time_macros,pch_defines"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
