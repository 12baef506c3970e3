// A library that looks like the PDF engine but lacks its last function
// (FPDFClipPath_GetPathSegment): the loader must refuse it before calling any.

extern "C" {
// Each body is empty and takes no arguments: only the exported, unmangled C names count, since
// these signatures differ from the engine's and no call through them would be valid.
void FPDF_InitLibrary() { }
void FPDF_DestroyLibrary() { }
void FPDF_LoadMemDocument() { }
void FPDF_GetLastError() { }
void FPDF_CloseDocument() { }
void FPDF_GetPageCount() { }
void FPDF_LoadPage() { }
void FPDF_ClosePage() { }
void FPDF_GetPageWidthF() { }
void FPDF_GetPageHeightF() { }
void FPDF_GetPageBoundingBox() { }
void FPDFPage_GetRotation() { }
void FPDFBitmap_CreateEx() { }
void FPDFBitmap_Destroy() { }
void FPDFBitmap_FillRect() { }
void FPDF_RenderPageBitmap() { }
void FPDFPage_CountObjects() { }
void FPDFPage_GetObject() { }
void FPDFPageObj_GetType() { }
void FPDFPageObj_GetRotatedBounds() { }
void FPDFPageObj_GetMatrix() { }
void FPDFPageObj_GetFillColor() { }
void FPDFPageObj_GetStrokeColor() { }
void FPDFPageObj_GetStrokeWidth() { }
void FPDFPageObj_GetDashCount() { }
void FPDFPath_GetDrawMode() { }
void FPDFPath_CountSegments() { }
void FPDFPath_GetPathSegment() { }
void FPDFPathSegment_GetType() { }
void FPDFPathSegment_GetPoint() { }
void FPDFPathSegment_GetClose() { }
void FPDFText_LoadPage() { }
void FPDFText_ClosePage() { }
void FPDFTextObj_GetText() { }
void FPDFTextObj_GetFont() { }
void FPDFTextObj_GetFontSize() { }
void FPDFTextObj_GetTextRenderMode() { }
void FPDFFont_GetFamilyName() { }
void FPDFFont_GetBaseFontName() { }
void FPDFFont_GetWeight() { }
void FPDFFont_GetFlags() { }
void FPDFFont_GetIsEmbedded() { }
void FPDFFont_GetFontData() { }
void FPDFPageObj_GetClipPath() { }
void FPDFClipPath_CountPaths() { }
void FPDFPage_GetAnnotCount() { }
// Its clip-path neighbours are exported, so the one absent getter is the only name from that
// family that a lookup can fail on.
void FPDFClipPath_CountPathSegments() { }
}
