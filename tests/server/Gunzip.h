#pragma once
// A gzip body read back as a calendar reads it: one whole stream, nothing
// after it; empty when it is not.
#include <zlib.h>

#include <string>

inline std::string Gunzip(const std::string& data) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return {};
    std::string out(data.size() * 20 + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0;
    out.resize(whole ? out.size() - z.avail_out : 0);
    inflateEnd(&z);
    return out;
}
