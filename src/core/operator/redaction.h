#pragma once

#include <QString>

// A console line made fit for a page that anyone on the booth network may read: web
// addresses and file paths (rooted, drive-letter, UNC, home-relative, file:// addresses),
// spaces and any script in their names included, are replaced by "[address]" and "[file]".
// Where a path ends cannot be known when names may hold spaces; it is taken to run to the
// end of the line or to the first closing quote, bracket or ": " after it, so what is lost
// is some text after a path, never a part of one.
QString redacted(const QString &line);

struct KioskSnapshot;
// The snapshot as the status endpoint may serve it, to anyone on the booth network: every
// free text in it (the last error, the printer's error, the journal's failures) redacted.
KioskSnapshot servable(KioskSnapshot snapshot);
