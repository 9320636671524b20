// vbsrun FILE.vbs [--library LIB.vbs] [--budget N]: runs a script with a
// WScript object whose Echo prints its arguments. The library's text follows
// the script's, so the script keeps its line numbers and calls the library's
// procedures. Exit code 0, or the script error number (at most 255), with
// the error on stderr.

#include <VBScript/ScriptEngine.h>

#include <Automation/Conversion.h>
#include <Automation/Errors.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

using namespace Automation;

namespace {

class CWScript : public CDispatchObject {
public:
    CWScript() {
        DefineMethod(u"Echo", 1, [](std::span<CVariant> args) {
            std::u16string line;
            for (size_t i = 0; i < args.size(); ++i) {
                if (i)
                    line += u' ';
                if (!args[i].IsMissing())
                    line += args[i].IsNull() ? std::u16string(u"Null") : ToString(args[i]);
            }
            std::cout << ToUtf8(line) << '\n';
            return CVariant();
        });
    }
};

class CConsoleSite : public VBScript::IScriptSite {
public:
    void OnScriptError(const VBScript::SScriptError& error) override {
        if (reported)
            return;
        reported = true;
        number = ScriptErrorNumber(error.code);
        std::cout.flush();
        std::cerr << "Error " << number << ": " << ToUtf8(error.description) << " (line " << error.line + 1
                  << ", column " << error.column + 1 << ")\n";
    }
    bool reported = false;
    int32_t number = 0;
};

std::u16string ReadScript(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    return FromUtf8(bytes);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: vbsrun FILE.vbs [--library LIB.vbs] [--budget STATEMENTS]\n";
        return 2;
    }
    VBScript::SEngineSettings settings;
    std::vector<const char*> files{argv[1]};
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--budget")
            settings.statementBudget = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::string(argv[i]) == "--library")
            files.push_back(argv[i + 1]);
    std::u16string text;
    for (const char* file : files) {
        bool ok = false;
        text += (text.empty() ? u"" : u"\r\n") + ReadScript(file, ok);
        if (!ok) {
            std::cerr << "vbsrun: cannot read " << file << '\n';
            return 2;
        }
    }
    CConsoleSite site;
    auto wscript = CDispatchPtr::Adopt(new CWScript());
    VBScript::CScriptEngine engine(site, settings);
    engine.AddNamedItem(u"WScript", wscript.get());
    if (engine.Parse(text))
        engine.Run();
    std::cout.flush();
    if (!site.reported)
        return 0;
    return site.number > 0 && site.number < 255 ? site.number : 255;
}
