# Sourced by the scripts that run sanitized builds.
sanitizers=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# new_delete_type_mismatch=0: Chromium inside Qt WebEngine frees objects with sized
# deletes of a base class (seen in WebContentsAdapter's destructor); our own code is still
# checked for every other kind of finding.
export ASAN_OPTIONS=new_delete_type_mismatch=0:detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
