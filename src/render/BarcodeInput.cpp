// Normalisation of barcode input before the editor commits it or a print
// input is accepted: retail check digits, GS1 check digits, a test encoding.

#include "render/BarcodeTypes.h"

#include "language/Translation.h"
#include "render/RetailCodes.h"
#include "render/ZintCompat.h"
#include "values/LabelValueRules.h"

#include <climits>

namespace marvolect {

// A type of 0 or below means no barcode and is accepted unchanged.
bool normalizeBarcodeInput(EtkObject& object, QString& error)
{
    error.clear();
    const int type = object.barcodeType;
    if (type <= 0)
        return true;
    if (isRetailBarcodeType(type)) {
        // Retail codes in data modes above 2 are accepted without any check.
        if (object.dataMode > 2)
            return true;
        QString main, addOn, complete;
        splitRetailCode(type, object.text, main, addOn);
        error = checkRetailCode(type, main, addOn, complete);
        if (!error.isEmpty())
            return false;
        // The text is replaced by the completed code that checkRetailCode returns, so the stored
        // text carries the check digit.
        object.text = complete;
        return true;
    }
    if (isGs1BarcodeType(type) && object.dataMode <= 2) {
        // Check digits are added only to bracketed GS1 input and only when the object's
        // check-digit flag is off.
        if (!object.barcodeCheckDigit && object.text.startsWith(u'('))
            object.text = completeGs1CheckDigits(object.text);
        ZintSymbol symbol = createZintSymbol();
        if (!symbol) {
            error = tx("Zint konnte keinen Barcode anlegen.");
            return false;
        }
        setUpBarcodeSymbol(*symbol, object, false);
        QString readableText;
        // A configuration error ends here, before any encoding is tried.
        const QByteArray data = configureBarcode(*symbol, object, readableText, error);
        if (!error.isEmpty())
            return false;
        // ZBarcode_Encode takes an int length, so longer data is refused before the conversion.
        if (data.size() > INT_MAX) {
            error = tx("Die Barcodedaten sind zu lang.");
            return false;
        }
        // This is a trial encode: the symbol is thrown away, and only its result decides
        // acceptance. Results above ZINT_WARN_USES_ECI fail with zint's own message.
        const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                           int(data.size()));
        if (result > ZINT_WARN_USES_ECI) {
            error = zintErrorText(*symbol);
            return false;
        }
    }
    return true;
}

} // namespace marvolect
