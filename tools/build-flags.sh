# Sourced: exports the compiler and linker flags Debian builds its own packages with
# (hardening: stack protector, fortified functions, read-only relocations), for CMake.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
