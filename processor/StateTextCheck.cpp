#include "processor/StateTextCheck.h"

#include <expat.h>

#include <limits>
#include <memory>
#include <string_view>

namespace StateTextCheck
{
namespace
{
    struct ParseState
    {
        XML_Parser parser;
        int depth = 0;
        bool refused = false;
    };

    void refuse (ParseState& state)
    {
        state.refused = true;
        XML_StopParser (state.parser, XML_FALSE);
    }

    void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& state = *static_cast<ParseState*> (userData);
        if (++state.depth > maxElementDepth)
            refuse (state);
    }

    void XMLCALL endElement (void* userData, const XML_Char*)
    {
        --static_cast<ParseState*> (userData)->depth;
    }

    // A state never carries a document type; with none, no entity can be declared either, and a
    // reference to any entity but the five predefined ones is an error.
    void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        refuse (*static_cast<ParseState*> (userData));
    }

    void XMLCALL entityDeclaration (void* userData, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                    const XML_Char*, const XML_Char*, const XML_Char*)
    {
        refuse (*static_cast<ParseState*> (userData));
    }

    // The framework's parser skips an XML declaration after leading white space without reading
    // it (up to the first "?>"), and reads the text as UTF-8 whatever it declares; the check
    // starts where that parser starts, so that a damaged declaration is judged as it would be.
    std::string_view withoutDeclaration (std::string_view text)
    {
        const auto start = text.find_first_not_of (" \t\r\n");
        if (start == std::string_view::npos || text.compare (start, 5, "<?xml") != 0)
            return text;

        const auto end = text.find ("?>", start);
        return end == std::string_view::npos ? std::string_view() : text.substr (end + 2);
    }

    struct ParserDeleter
    {
        void operator() (XML_ParserStruct* parser) const { XML_ParserFree (parser); }
    };
} // namespace

bool isAcceptable (const char* text, std::size_t numBytes)
{
    static_assert (maxTextBytes <= (std::size_t) std::numeric_limits<int>::max());

    if (text == nullptr || numBytes == 0 || numBytes > maxTextBytes)
        return false;

    const auto document = withoutDeclaration ({ text, numBytes });
    if (document.empty())
        return false;

    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser { XML_ParserCreate ("UTF-8") };
    if (parser == nullptr)
        return false;

    ParseState state { parser.get() };
    XML_SetUserData (parser.get(), &state);
    XML_SetElementHandler (parser.get(), startElement, endElement);
    XML_SetStartDoctypeDeclHandler (parser.get(), startDoctype);
    XML_SetEntityDeclHandler (parser.get(), entityDeclaration);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse (parser.get(), document.data(), (int) document.size(), XML_TRUE);
    return status == XML_STATUS_OK && ! state.refused;
}
} // namespace StateTextCheck
