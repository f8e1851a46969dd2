#pragma once

#include <cstdint>

#include "kel/src/core/QVCCITT/public/QVCCITTCPList.h"
#include "kel/src/core/QVCCITT/public/QVCCITTLineDecoder.h"

// Two-dimensional lines (T.4 two-dimensional coding and T.6) against a reference line.
class QVCCITT2DLineDecoder : public QVCCITTLineDecoder {
public:
    QVCCITT2DLineDecoder(QVCCITTDecoder::BitsGettableBuffer& bits, std::uint32_t width,
                         QVCCITTAllocator* allocator);
    ~QVCCITT2DLineDecoder() override;
    QVCCITT2DLineDecoder(const QVCCITT2DLineDecoder&) = delete;
    QVCCITT2DLineDecoder& operator=(const QVCCITT2DLineDecoder&) = delete;

    // True when the code is above 0 afterwards; changes then holds the line's end pair too.
    bool decode_line(QVRLELine& line, QVCCITTCPList& list);
    // The same line's pixels written into a row.
    bool decode_line(QVCCITTRowWords& row, QVCCITTCPList& list);
    // The same against a reference held as its changes (clear_changes() sets the white one),
    // for a decoder that keeps its reference in that form: changes then holds the line's
    // changes in it too. Value 2i is the first pixel of black run i, 2i + 1 the pixel after its
    // last (an empty run and touching runs kept as coded), the width twice after the last.
    bool decode_line_on_changes(QVRLELine& line, const std::uint32_t* reference);
    bool decode_line_on_changes(QVCCITTRowWords& row, const std::uint32_t* reference);
    // The white line in that form.
    void clear_changes(std::uint32_t* reference) const {
        reference[0] = width;
        reference[1] = width;
    }
    bool ready() const {
        return QVCCITTLineDecoder::ready() && mode_decoder.status.code == 1 &&
               changes_buffer != nullptr;
    }

    // The changes' buffer and buffer (one of a reference's size from the same allocator)
    // change places: buffer holds the changes after it, and the next line's changes are
    // written to the old buffer.
    void exchange_changes(std::uint32_t*& buffer) {
        std::uint32_t* const old = buffer;
        buffer = changes_buffer;
        changes_buffer = old;
        changes.values = old;
    }

    QVHuffmanDecoder mode_decoder;
    std::uint32_t* changes_buffer;
    // The last line's runs as coded, empty ones and touching ones kept: the next line's
    // reference, where line holds only the pixels (after decode_line_on_changes, its changes).
    QVRLELine changes;

private:
    template <std::uint32_t AfterLast>
    struct CodedWriter;
    class ReferenceChanges;
    class ReferenceEdges;
    struct RunReference;
    struct EdgeReference;
    class VerticalPairs;
    template <class Writer, class Reference>
    struct Line;

    // Writer: RunWriter or RowWriter, built on target. Reference: RunReference (reference a
    // QVCCITTCPList) or EdgeReference (reference the changes).
    template <class Writer, class Reference, class Target>
    bool decode_into(Target& target, const std::uint32_t* reference);

    static const VerticalPairs& vertical_pairs(const QVHuffmanDecoder::Lookup& modes);
};
