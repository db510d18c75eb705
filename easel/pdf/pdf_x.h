#pragma once

// What a press's file carries beyond its drawing: the output intent (the CMYK profile the
// colours were converted for, embedded) and the marks of PDF/X-4.

#include <QString>

#include <qpdf/QPDF.hh>

#include "cmyk_profile.h"

namespace easel {

// Embeds `profile` as the document's one output intent (GTS_PDFX).
void addOutputIntent(QPDF& pdf, const CmykProfile& profile);

// Marks the document PDF/X-4: GTS_PDFXVersion, Trapped, the dates and title in the Info
// dictionary, and the same in XMP metadata with the PDF/X identification and the document's
// ids. The caller writes it as PDF 1.6, unencrypted, with the output intent and the page's
// trim and bleed boxes.
void markPdfX4(QPDF& pdf, const QString& title);

}  // namespace easel
