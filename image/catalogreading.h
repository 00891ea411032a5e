// The catalog reading of each format: the catalog, the disk information and
// what the container says of itself, from as few of the file's bytes as
// they take, fetched from a ByteSource. The same catalog and disk
// information as the whole reading gives, without its sums.
#pragma once
#include "image/bytesource.h"
#include "image/disk.h"

namespace image {

// The catalog reading the format's row names (image/formattable.h), or,
// for a format that names none, the whole reading of every byte fetched.
// Fails with ReadFailed (errnoValue set) when a fetch fails.
Opened ReadCatalog(Format format, ByteSource& source);

// The rows' catalog readings. A TRD: its first 2304 bytes. An SCL: the
// signature, the count and the headers. An FDI: the header, every track
// table and the sectors track 0's table lists (the data area from byte
// 19328 when the header is not sound). A UDI: the header and track 0's
// record. A TD0: every byte, unpacked only until its catalog is met.
Opened TrdCatalog(ByteSource& source);
Opened SclCatalog(ByteSource& source);
Opened FdiCatalog(ByteSource& source);
Opened UdiCatalog(ByteSource& source);
Opened Td0Catalog(ByteSource& source);

}  // namespace image
