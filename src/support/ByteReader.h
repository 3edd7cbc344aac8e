// A bounds-checked little-endian reader over bytes that come from outside
// (shortcut files, program images, downloaded files): every read says
// whether it lay inside the input, so a damaged header can never make a
// parser read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quilo {

class ByteReader {
public:
    // The reader keeps a reference: the bytes must outlive it.
    explicit ByteReader(const std::string& data) : data_(data) {}
    std::size_t size() const { return data_.size(); }
    bool Has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= data_.size() && count <= data_.size() - offset;
    }
    std::optional<std::uint16_t> U16(std::uint64_t offset) const {
        if (!Has(offset, 2)) return std::nullopt;
        return std::uint16_t(Byte(offset) | (Byte(offset + 1) << 8));
    }
    std::optional<std::uint32_t> U32(std::uint64_t offset) const {
        if (!Has(offset, 4)) return std::nullopt;
        return std::uint32_t(Byte(offset)) | (std::uint32_t(Byte(offset + 1)) << 8) |
               (std::uint32_t(Byte(offset + 2)) << 16) | (std::uint32_t(Byte(offset + 3)) << 24);
    }
    // A NUL-terminated byte string in [offset, end).
    std::optional<std::string> Ansi(std::uint64_t offset, std::uint64_t end) const {
        std::string text;
        for (std::uint64_t i = offset; i < end && Has(i, 1); ++i) {
            char c = data_[std::size_t(i)];
            if (c == '\0') return text;
            text += c;
        }
        return std::nullopt;
    }
    // A NUL-terminated UTF-16LE string in [offset, end), as UTF-8.
    std::optional<std::string> Unicode(std::uint64_t offset, std::uint64_t end) const {
        std::string text;
        for (std::uint64_t i = offset; i + 2 <= end && Has(i, 2); i += 2) {
            std::uint32_t unit = *U16(i);
            if (unit == 0) return text;
            std::uint32_t code = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 4 <= end && Has(i + 2, 2)) {
                std::uint32_t low = *U16(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;  // a lone surrogate
            AppendUtf8(text, code);
        }
        return std::nullopt;
    }

private:
    static void AppendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    unsigned Byte(std::uint64_t i) const { return static_cast<unsigned char>(data_[std::size_t(i)]); }
    const std::string& data_;
};

}  // namespace quilo
