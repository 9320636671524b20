// The XML stand-in: any bytes as a file; a document that loads must save and
// load again to the same tree, whatever encoding it came in.

#include "FuzzEnvironment.h"

#include "XmlDocument.h"
#include "XmlException.h"

namespace {

std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = Wide(Fuzzing::WriteInput("input.xml", data, size));
    Xml::CXmlDocument document;
    if (!document.Load(path))
        return 0;
    const std::u16string tree = document.DocumentElement().Xml();
    const std::u16string saved = Wide(Fuzzing::Folder() + "/input/saved.xml");
    try {
        document.Save(saved);
    } catch (const Xml::CXmlException&) {
        return 0; // refused with a reason: nothing written
    }
    Xml::CXmlDocument again;
    if (!again.Load(saved))
        Fuzzing::Finding("a saved document does not load");
    if (again.DocumentElement().Xml() != tree)
        Fuzzing::Finding("a saved document loads as another tree");
    return 0;
}
