// The paper of a PDF file: Letter unless the user asks for another.
#pragma once

namespace pm {

enum class PdfPaper { kLetter, kLegal, kA4 };

}  // namespace pm
