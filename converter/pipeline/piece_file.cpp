/*
 * Stores a stretch of encoded packets in a file of its own and reads it back. PieceFileWriter
 * writes a fixed magic, then one record per packet: a fixed little-endian head, the packet's
 * bytes, a count of side-data entries, and each entry's type, size and bytes. As it writes, it
 * runs an FNV-1a checksum and a byte count over every byte, and close hands both out as a
 * PieceSeal once the file is flushed. readPieceFile walks the same layout, hashing the same bytes
 * in the same order, and accepts the piece only when its totals match the seal; pieceFileMatches
 * checks size and checksum without parsing.
 */
#include "converter/pipeline/piece_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/durable_file.h"

namespace kalo::converter {
namespace {

// Compared byte for byte at the start of every piece; the terminating NUL is not part of the file,
// hence the size minus one.
constexpr char kMagic[] = "KALOPIECE2\n";
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Start value and multiplier of the 64-bit checksum that addToChecksum applies to each byte.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
// Upper bound on a packet's or a side-data entry's size when reading; a head claiming more is
// treated as damage rather than allocated.
constexpr std::int32_t kLargestPacket = 256 * 1024 * 1024;  // far beyond any real picture

// track (+1, so the video is 0), flags, pts, dts, duration, size: the record's head before
// the packet's bytes.
struct RecordHead {
    // Stored as track + 1, so kPieceVideo (-1) is 0 and kept track 3 is 4; the reader accepts 0 to
    // kMostPieceTracks and subtracts one again.
    std::int32_t track = 0;
    std::int32_t flags = 0;
    std::int64_t pts = 0;
    std::int64_t dts = 0;
    std::int64_t duration = 0;
    std::int32_t size = 0;
};
// 36 bytes, the encoded width of the fields above; encodeHead and decodeHead must keep this order
// and these widths, or files already written no longer read.
constexpr size_t kHeadSize = 4 + 4 + 8 + 8 + 8 + 4;

// Writes each field least significant byte first, so 0x01020304 in 4 bytes becomes 04 03 02 01;
// signed values go through their unsigned bit pattern, so a negative pts such as AV_NOPTS_VALUE
// round-trips unchanged.
void encodeHead(const RecordHead& head, unsigned char* out) {
    size_t at = 0;
    const auto put = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out[at++] = static_cast<unsigned char>(value >> (8 * i));
    };
    put(static_cast<std::uint32_t>(head.track), 4);
    put(static_cast<std::uint32_t>(head.flags), 4);
    put(static_cast<std::uint64_t>(head.pts), 8);
    put(static_cast<std::uint64_t>(head.dts), 8);
    put(static_cast<std::uint64_t>(head.duration), 8);
    put(static_cast<std::uint32_t>(head.size), 4);
}

// Inverse of encodeHead: assembles each field from little-endian bytes and casts back through the
// unsigned type of the same width, which restores negative values.
RecordHead decodeHead(const unsigned char* in) {
    RecordHead head;
    size_t at = 0;
    const auto get = [&](int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(in[at++]) << (8 * i);
        return value;
    };
    head.track = static_cast<std::int32_t>(static_cast<std::uint32_t>(get(4)));
    head.flags = static_cast<std::int32_t>(static_cast<std::uint32_t>(get(4)));
    head.pts = static_cast<std::int64_t>(get(8));
    head.dts = static_cast<std::int64_t>(get(8));
    head.duration = static_cast<std::int64_t>(get(8));
    head.size = static_cast<std::int32_t>(static_cast<std::uint32_t>(get(4)));
    return head;
}

// Little-endian writer matching getNumber, used for the side-data count and each entry's type and
// size.
void putNumber(unsigned char* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getNumber(const unsigned char* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

// A record listing more side-data entries than this is read as damage.
constexpr std::uint32_t kMostSideData = 64;

// One FNV-1a step per byte: xor the byte in, then multiply by the prime, wrapping modulo 2^64.
// Writer and readers feed it the same bytes in the same order, so their results compare.
void addToChecksum(std::uint64_t& checksum, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) checksum = (checksum ^ bytes[i]) * kFnvPrime;
}

}  // namespace

PieceFileWriter::~PieceFileWriter() { abandon(); }

// Any file still open is closed first without flushing. The seal restarts at zero bytes and the
// checksum's start value, and the magic is the first thing put, so it counts toward both.
bool PieceFileWriter::create(const std::string& path, std::string& error) {
    abandon();
    std::string reason;
    file_ = platform::createFileForWriting(path, reason);
    if (!file_) {
        error = "Cannot create '" + path + "': " + reason;
        return false;
    }
    path_ = path;
    seal_ = PieceSeal{0, kFnvOffset};
    return put(kMagic, kMagicSize, error);
}

// Every byte of the file passes through here, which keeps seal_ in step with what was written; a
// failed write leaves the seal unchanged. A size of zero writes nothing and leaves the checksum as
// it was.
bool PieceFileWriter::put(const void* data, size_t size, std::string& error) {
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        error = "Cannot write '" + path_ + "': " + std::strerror(errno);
        return false;
    }
    addToChecksum(seal_.checksum, data, size);
    seal_.bytes += static_cast<std::int64_t>(size);
    return true;
}

// Appends one record; put stops at the first failure, so a false return can leave a partial
// record, which readPieceFile then finds short against the seal.
bool PieceFileWriter::write(PieceTrack track, const AVPacket* packet, std::string& error) {
    RecordHead head;
    head.track = track + 1;
    head.flags = packet->flags;
    head.pts = packet->pts;
    head.dts = packet->dts;
    head.duration = packet->duration;
    head.size = packet->size;
    unsigned char encoded[kHeadSize];
    encodeHead(head, encoded);
    if (!put(encoded, kHeadSize, error) || !put(packet->data, static_cast<size_t>(packet->size), error)) return false;
    // What the muxer reads beside the bytes, such as the samples a decoder skips at the start.
    unsigned char count[4];
    putNumber(count, static_cast<std::uint32_t>(packet->side_data_elems), 4);
    if (!put(count, 4, error)) return false;
    // Each entry goes out as type, then size, then bytes; readPieceFile rebuilds the entries in
    // the same order.
    for (int i = 0; i < packet->side_data_elems; ++i) {
        const AVPacketSideData& side = packet->side_data[i];
        unsigned char sideHead[8];
        putNumber(sideHead, static_cast<std::uint32_t>(side.type), 4);
        putNumber(sideHead + 4, static_cast<std::uint32_t>(side.size), 4);
        if (!put(sideHead, 8, error) || !put(side.data, side.size, error)) return false;
    }
    return true;
}

// The file is closed even when the flush fails, and file_ is cleared either way, so the
// destructor's abandon does not close it again. The seal is handed out only on success; errno
// supplies the reason when the flush gave none.
bool PieceFileWriter::close(PieceSeal& seal, std::string& error) {
    std::string reason;
    const bool stored = platform::flushFileToDisk(file_, reason);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!stored || !closed) {
        error = "Cannot write '" + path_ + "': " + (reason.empty() ? std::strerror(errno) : reason);
        return false;
    }
    seal = seal_;
    return true;
}

// Closes without flushing and without touching seal_ or path_; removing the file is up to the
// caller.
void PieceFileWriter::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

// Reads records until a head can no longer be read whole. A record or side entry cut short breaks
// out of the loop rather than failing at once; the comparison with the seal then reports it, since
// bytes counts only fully read parts. An error from take is returned as is, without that
// comparison.
bool readPieceFile(const std::string& path, const PieceSeal& seal, const PieceTaker& take, std::string& error) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        error = "Cannot read the piece '" + path + "'";
        return false;
    }
    std::uint64_t checksum = kFnvOffset;
    std::int64_t bytes = 0;
    char magic[kMagicSize];
    // A file shorter than the magic, or one starting with other bytes, is refused before any
    // record is parsed.
    if (!in.read(magic, kMagicSize) || std::memcmp(magic, kMagic, kMagicSize) != 0) {
        error = "'" + path + "' is not a piece of a conversion";
        return false;
    }
    addToChecksum(checksum, magic, kMagicSize);
    bytes += kMagicSize;
    // One packet is reused for every record: the unref below drops the previous record's buffer
    // and side data before a new buffer of head.size bytes is made.
    PacketPtr packet = makePacket();
    unsigned char encoded[kHeadSize];
    while (in.read(reinterpret_cast<char*>(encoded), kHeadSize)) {
        const RecordHead head = decodeHead(encoded);
        // Stored tracks run 0 to kMostPieceTracks (video is 0); a negative size or one past
        // kLargestPacket means the head is garbage, so nothing is allocated for it.
        if (head.track < 0 || head.track > kMostPieceTracks || head.size < 0 || head.size > kLargestPacket) {
            error = "The piece '" + path + "' is damaged";
            return false;
        }
        av_packet_unref(packet.get());
        if (av_new_packet(packet.get(), head.size) < 0) {
            error = "Out of memory while joining the pieces";
            return false;
        }
        // The head's bytes enter the checksum only after its packet bytes were read, so a cut
        // record adds nothing to bytes or checksum.
        if (!in.read(reinterpret_cast<char*>(packet->data), head.size)) break;  // cut short
        addToChecksum(checksum, encoded, kHeadSize);
        addToChecksum(checksum, packet->data, static_cast<size_t>(head.size));
        bytes += static_cast<std::int64_t>(kHeadSize) + head.size;
        unsigned char count[4];
        if (!in.read(reinterpret_cast<char*>(count), 4)) break;
        addToChecksum(checksum, count, 4);
        bytes += 4;
        const std::uint32_t sideCount = getNumber(count);
        // whole carries the outcome through the loop: a count over kMostSideData, a short entry
        // head, an oversized entry, a failed allocation or a short read each end it, and the
        // record is then not handed on.
        bool whole = sideCount <= kMostSideData;
        for (std::uint32_t i = 0; whole && i < sideCount; ++i) {
            unsigned char sideHead[8];
            whole = static_cast<bool>(in.read(reinterpret_cast<char*>(sideHead), 8));
            const std::uint32_t size = whole ? getNumber(sideHead + 4) : 0;
            whole = whole && size <= static_cast<std::uint32_t>(kLargestPacket);
            // The entry's buffer belongs to the packet, so the next unref frees it with the rest.
            std::uint8_t* side = whole ? av_packet_new_side_data(
                                             packet.get(), static_cast<AVPacketSideDataType>(getNumber(sideHead)), size)
                                       : nullptr;
            whole = side && in.read(reinterpret_cast<char*>(side), size);
            if (whole) {
                addToChecksum(checksum, sideHead, 8);
                addToChecksum(checksum, side, size);
                bytes += 8 + static_cast<std::int64_t>(size);
            }
        }
        if (!whole) break;
        packet->flags = head.flags;
        packet->pts = head.pts;
        packet->dts = head.dts;
        packet->duration = head.duration;
        // take gets the track with the stored +1 removed, so the video is kPieceVideo again.
        if (!take(head.track - 1, packet.get(), error)) return false;
    }
    // Covers both the clean end and a break: only a piece that is whole and unchanged gives the
    // seal's exact counts. Example: with a seal of 5000 bytes and a file cut after 4200, the
    // message reports at most 4200 of 5000, since only whole parts are counted.
    if (bytes != seal.bytes || checksum != seal.checksum) {
        error = "The piece '" + path + "' is damaged or cut short (" + std::to_string(bytes) + " of " +
                std::to_string(seal.bytes) + " bytes readable)";
        return false;
    }
    return true;
}

// Short reasons in turn for a missing file, a size that differs from the seal's, and a checksum
// that differs after a full read.
bool pieceFileMatches(const std::string& path, const PieceSeal& seal, std::string& reason) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
    if (ec) {
        reason = "missing";
        return false;
    }
    // The size is compared before reading, so a file of the wrong length is never hashed.
    if (static_cast<std::int64_t>(size) != seal.bytes) {
        reason = std::to_string(size) + " of its " + std::to_string(seal.bytes) + " bytes";
        return false;
    }
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::uint64_t checksum = kFnvOffset;
    std::vector<char> buffer(1 << 20);
    // Reads in 1 MiB chunks until a read reaches the end; gcount gives the bytes of the last,
    // partial chunk, so each byte enters the checksum once.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        addToChecksum(checksum, buffer.data(), static_cast<size_t>(in.gcount()));
    }
    if (checksum != seal.checksum) {
        reason = "its contents changed";
        return false;
    }
    return true;
}

}  // namespace kalo::converter
