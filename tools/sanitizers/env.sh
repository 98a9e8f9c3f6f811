# Sourced by the scripts that run sanitized builds.
sanitizers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# new_delete_type_mismatch=0: Chromium inside Qt WebEngine frees objects with sized
# deletes of a base class (seen in WebContentsAdapter's destructor); our own code is still
# checked for every other kind of finding.
# verify_asan_link_order=0: keep_modules.so below is preloaded ahead of the runtime.
export ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=1:abort_on_error=0:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Libraries stay loaded to the end (keep_modules.c says why), built here once.
keep_modules=${TMPDIR:-/tmp}/mirror-keep-modules-$(id -u).so
if [ ! -s "$keep_modules" ] || [ "$sanitizers/keep_modules.c" -nt "$keep_modules" ]; then
  cc -shared -fPIC -O2 -o "$keep_modules" "$sanitizers/keep_modules.c"
fi
export LD_PRELOAD=$keep_modules${LD_PRELOAD:+:$LD_PRELOAD}
