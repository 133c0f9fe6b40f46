// The update feed parser: any document gives an enclosure or nothing, in time linear in its size.

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "model/DirectUpdateChecker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray feed(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto reading = tonlark::DirectUpdateChecker::read(feed);
    if (reading.enclosure != tonlark::DirectUpdateChecker::parse(feed)) std::abort();
    return 0;
}
