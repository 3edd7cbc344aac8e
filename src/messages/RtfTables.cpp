// The reader's tables: rows, their cell edges and borders, and which table,
// row and cell each paragraph belongs to.
#include <algorithm>

#include "messages/RtfReaderState.h"

namespace quilo::rtf {

void Reader::EndRow() {
    if (table_ < 0) return;
    // As many rows as paragraphs at most; the row being closed as the
    // document ends still counts.
    if (!tooLong_ && rows_ >= kRtfMaxParagraphs) {
        TooLong();
        return;
    }
    ++rows_;
    RtfTableRow row = rowDef_;
    const std::size_t cells = std::max<std::size_t>(rowCells_, 1);
    while (row.cellRight.size() < cells) {
        row.cellRight.push_back((row.cellRight.empty() ? row.left : row.cellRight.back()) + 1440);
        row.borders.push_back(0);
    }
    doc_.tables[std::size_t(table_)].rows.push_back(std::move(row));
    ++row_;
    cell_ = 0;
    rowCells_ = 0;
}

void Reader::EndTable() {
    if (table_ < 0) return;
    if (rowCells_ > 0) EndRow();
    table_ = -1;
}

void Reader::ApplyTableWord(Word word, long long param) {
    auto clampInt = [](long long v, long long lo, long long hi) {
        return int(std::clamp(v, lo, hi));
    };
    switch (word) {
        case Word::Cell:
            if (st_.dest == Dest::Body && st_.Shown()) {
                EndParagraph(true);
                ++cell_;
                rowCells_ = std::max(rowCells_, std::min<std::uint32_t>(cell_, kRtfMaxCells));
            }
            return;
        case Word::Row:
            if (table_ >= 0 && st_.dest == Dest::Body && st_.Shown()) {
                // Text after the last cell of the row is a cell of its own.
                if (doc_.runs.size() > paraFirstRun_) EndParagraph(true);
                EndRow();
            }
            return;
        case Word::Intbl: st_.intbl = true; return;
        case Word::Trowd:
            rowDef_ = RtfTableRow{};
            cellBorders_ = borderSide_ = 0;
            return;
        case Word::Trleft: rowDef_.left = clampInt(param, -31680, 31680); return;
        case Word::Cellx:
            if (rowDef_.cellRight.size() < kRtfMaxCells) {
                rowDef_.cellRight.push_back(clampInt(param, -31680, 63360));
                rowDef_.borders.push_back(cellBorders_);
            }
            cellBorders_ = borderSide_ = 0;
            return;
        case Word::Clbrdrl: borderSide_ = kRtfBorderLeft; return;
        case Word::Clbrdrt: borderSide_ = kRtfBorderTop; return;
        case Word::Clbrdrr: borderSide_ = kRtfBorderRight; return;
        case Word::Clbrdrb: borderSide_ = kRtfBorderBottom; return;
        default: return;
    }
}

void Reader::BorderWord(std::string_view rest) {
    // \brdrt, \brdrb, ... are a paragraph's border sides, which are not
    // drawn; \brdrw, \brdrcf and \brdrsp say how a border looks; any other
    // word but \brdrnone is a style that draws the cell side named before.
    if (rest == "t" || rest == "b" || rest == "l" || rest == "r" || rest == "btw" || rest == "bar") {
        borderSide_ = 0;
    } else if (rest != "w" && rest != "cf" && rest != "sp" && rest != "none") {
        cellBorders_ |= borderSide_;
    }
}

}  // namespace quilo::rtf
