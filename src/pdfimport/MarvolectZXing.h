#pragma once
// The boundary to the barcode reader: plain C types only. An 8-bit gray image
// goes in, an opaque handle of detections comes out and is read record by
// record; no exception, class or reader header crosses it.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MvzxResult MvzxResult;

// One detection; every pointer is non-null, NUL-terminated and owned by the
// handle until MvzxFree.
typedef struct MvzxBarcode
{
    float corners[8]; // top-left, top-right, bottom-right, bottom-left (x, y) in the symbol's reading orientation
    float angle;      // reading direction in degrees, y downwards
    int symbology;    // zint symbology, 0 when the format has none
    unsigned int flags; // bit 0 inverted, 1 mirrored, 2 GS1 content, 3 linear, 4 ECI
    const char* format;
    const char* text; // UTF-8; textLength bytes (it may hold NUL bytes)
    int textLength;
    const unsigned char* bytes; // may be null when byteCount is 0
    int byteCount;
    const char* hri; // GS1 human-readable form, empty without GS1 content
    const char* eanAddOn;
    const char* symbologyIdentifier;
    const char* contentType;
} MvzxBarcode;

enum {
    MVZX_OK = 0,
    MVZX_INVALID_ARGUMENTS = -1,
    MVZX_OUT_OF_MEMORY = -2,
    MVZX_FAILED = -3,
    MVZX_STOPPED = -4,
};

// Scan flags: bit 0 a mirrored pass, bit 1 rotated passes for linear and
// PDF417 symbols, bit 2 an image of symbols that lie level and dark on
// light (no quarter turns, inverted or smaller copies are read).
enum {
    MVZX_SCAN_MIRRORED = 1,
    MVZX_SCAN_ROTATED = 2,
    MVZX_SCAN_LEVEL = 4,
};

int MvzxVersion(void);
int MvzxScan(const unsigned char* pixels, int width, int height, int stride, unsigned flags, MvzxResult** result);
// MvzxScan that asks `stop(context)` before each pass and ends with
// MVZX_STOPPED (and no result) once it returns nonzero.
int MvzxScanUntil(const unsigned char* pixels, int width, int height, int stride, unsigned flags,
                  int (*stop)(void* context), void* context, MvzxResult** result);
int MvzxCount(const MvzxResult* result);
int MvzxGet(const MvzxResult* result, int index, MvzxBarcode* out);
void MvzxFree(MvzxResult* result);

#ifdef __cplusplus
}
#endif
