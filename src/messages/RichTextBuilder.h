// The message text area's document made from the reader's: paragraphs
// with their formats, tab stops and links, pictures and tables written into
// a QTextDocument piece by piece, so that a message shows as soon as its
// first paragraphs are in and the rest follows in steps between which the
// window answers. A large table goes in as a stack of small tables (its
// bands) that look as one.
#pragma once

#include <QChar>
#include <QtGlobal>
#include <chrono>
#include <cstddef>
#include <memory>

#include "messages/RtfReader.h"

class QTextDocument;

namespace quilo {

// The break opportunity put into long words; no part of the text.
inline constexpr QChar kZeroWidthSpace{char16_t(0x200B)};

class DocumentBuilder {
public:
    // Builds into d (emptied by the caller) at the screen's pixel ratio.
    DocumentBuilder(RtfDocument doc, QTextDocument* d, qreal pixelRatio);
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    // True when every paragraph is in, and every row of the table they end
    // in.
    bool Done() const;
    // Adds paragraphs (and the rows of a table none of its paragraphs are
    // in) until all are in, maxParagraphs or maxCells (paragraphs in table
    // cells) are added or the time is up.
    void Step(std::size_t maxParagraphs, std::size_t maxCells, std::chrono::milliseconds budget);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quilo
