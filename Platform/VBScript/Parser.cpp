#include "Parser.h"

#include "Builtins.h"

#include <Automation/Dispatch.h>
#include <Automation/Errors.h>

#include <typeinfo>
#include <unordered_set>

namespace VBScript {

using namespace Automation;

std::u16string Fold(std::u16string_view name) {
    std::u16string folded(name);
    for (auto& c : folded)
        c = FoldCase(c);
    return folded;
}

namespace {

constexpr int kMaxNesting = 200;
constexpr int kMaxHeight = 2000;

// Names declared in one procedure (or the global code), and the name nodes
// still to bind once the whole text is read.
struct SScope {
    CProcedure* procedure = nullptr;  // null: global code
    CClassDef* cls = nullptr;
    std::unordered_map<std::u16string, int> locals;
    std::vector<bool> readOnly;
    std::vector<CNameExpr*> names;
    int slotCount = 0;
};

class CParser {
public:
    explicit CParser(const std::u16string& text) : m_tokens(Tokenize(text)) {}
    void AddHostName(const std::u16string& name) { m_hostNames.insert(Fold(name)); }

    void SetOuter(std::shared_ptr<const CProgram> outer, const CProcedure* scope, bool expression) {
        m_outer = outer.get();
        m_hostScope = scope;
        m_expressionOnly = expression;
        m_outerHolder = std::move(outer);
    }

    std::shared_ptr<const CProgram> Run() {
        m_program = std::make_shared<CProgram>();
        if (m_outer) {
            m_program->outer = m_outerHolder;
            m_program->optionExplicit = m_outer->optionExplicit;
        }
        m_scopes.push_back(std::make_unique<SScope>());
        m_global = m_scopes.back().get();
        m_scope = m_global;
        SkipNewLines();
        if (m_expressionOnly) {
            m_program->expression = ParseExpr();
            SkipNewLines();
            if (!Is(ETok::End))
                Fail(1025);
            Bind();
            return m_program;
        }
        if (IsKw(EKw::Option)) {
            Advance();
            if (!IsWord(u"explicit"))
                Fail(1002);
            Advance();
            m_program->optionExplicit = true;
            EndOfStatement();
        }
        m_program->body = ParseBlock(EBlockEnd::File);
        Bind();
        return m_program;
    }

private:
    enum class EBlockEnd { File, Procedure, If, Select, Loop, Next, Wend, With, Class };

    // Token access.
    const SToken& Cur() const { return m_tokens[m_pos]; }
    const SToken& Peek(size_t ahead = 1) const {
        return m_tokens[std::min(m_pos + ahead, m_tokens.size() - 1)];
    }
    void Advance() {
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
    }
    bool Is(ETok t) const { return Cur().type == t; }
    bool IsKw(EKw k) const { return Cur().type == ETok::Ident && Cur().keyword == k; }
    bool IsWord(std::u16string_view w) const {
        return Cur().type == ETok::Ident && Cur().keyword == EKw::None && NamesEqual(Cur().text, w);
    }
    [[noreturn]] void Fail(int32_t number) const { throw SSyntaxError{number, Cur().line, Cur().column}; }
    void Expect(ETok t, int32_t number) {
        if (!Is(t))
            Fail(number);
        Advance();
    }
    void ExpectKw(EKw k, int32_t number) {
        if (!IsKw(k))
            Fail(number);
        Advance();
    }
    bool AtStatementEnd() const { return Is(ETok::NewLine) || Is(ETok::Colon) || Is(ETok::End); }
    // End Sub, End Function, End Property or End Class right after a
    // statement on the same line end that statement too.
    bool AtLineEnd() const {
        if (!IsKw(EKw::End))
            return false;
        EKw next = Peek().keyword;
        const SToken& t = Peek();
        return next == EKw::Sub || next == EKw::Function || next == EKw::Class || next == EKw::Select ||
               next == EKw::With || (t.type == ETok::Ident && NamesEqual(t.text, u"property")) ||
               (m_singleLineIf && next == EKw::If);
    }
    void EndOfStatement() {
        if (m_singleLineIf && (IsKw(EKw::Else) || Is(ETok::NewLine)))
            return;
        if (AtLineEnd())
            return;
        if (Is(ETok::Colon) || Is(ETok::NewLine)) {
            Advance();
            return;
        }
        if (Is(ETok::End))
            return;
        Fail(1025);
    }
    void SkipNewLines() {
        while (Is(ETok::NewLine) || Is(ETok::Colon))
            Advance();
    }
    std::u16string Identifier() {
        if (!Is(ETok::Ident) || Cur().keyword != EKw::None)
            Fail(1010);
        std::u16string name = Cur().text;
        Advance();
        return name;
    }
    template <class T>
    std::unique_ptr<T> Node() {
        auto node = std::make_unique<T>();
        node->line = Cur().line;
        node->column = Cur().column;
        return node;
    }

    struct SDepth {
        explicit SDepth(CParser& p) : parser(p) {
            if (++parser.m_depth > kMaxNesting)
                parser.Fail(28);
        }
        ~SDepth() { --parser.m_depth; }
        CParser& parser;
    };

    // Declarations.
    int DeclareLocal(const std::u16string& name, bool readOnly = false) {
        std::u16string folded = Fold(name);
        if (m_scope == m_global && m_outer) {
            // What dynamic code declares lives by name in the running engine.
            m_dynamicDeclared.insert(folded);
            return -1;
        }
        if (m_scope == m_global) {
            auto it = m_program->globalIndex.find(folded);
            if (it != m_program->globalIndex.end())
                return it->second;
            int slot = m_program->globalCount++;
            m_program->globalIndex.emplace(folded, slot);
            m_program->globalNames.push_back(name);
            m_program->globalReadOnly.push_back(readOnly);
            return slot;
        }
        auto it = m_scope->locals.find(folded);
        if (it != m_scope->locals.end())
            return it->second;
        int slot = m_scope->slotCount++;
        m_scope->locals.emplace(folded, slot);
        m_scope->readOnly.resize(static_cast<size_t>(m_scope->slotCount));
        m_scope->readOnly[static_cast<size_t>(slot)] = readOnly;
        return slot;
    }

    // A name declared by Dim or Const: once per scope.
    void DeclareNew(const std::u16string& name, bool readOnly = false) {
        std::u16string folded = Fold(name);
        bool known = m_scope == m_global
                         ? (m_program->globalIndex.count(folded) || m_program->procedureIndex.count(folded))
                         : m_scope->locals.count(folded) > 0;
        if (known)
            Fail(1041);
        DeclareLocal(name, readOnly);
    }

    std::unique_ptr<CNameExpr> NameNode(std::u16string name) {
        auto node = Node<CNameExpr>();
        node->name = std::move(name);
        m_scope->names.push_back(node.get());
        return node;
    }

    // Blocks.
    bool AtBlockEnd(EBlockEnd end) const {
        if (Is(ETok::End))
            return true;
        switch (end) {
        case EBlockEnd::File: return false;
        case EBlockEnd::If: return IsKw(EKw::ElseIf) || IsKw(EKw::Else) || IsKw(EKw::End);
        case EBlockEnd::Select: return IsKw(EKw::Case) || IsKw(EKw::End);
        case EBlockEnd::Loop: return IsKw(EKw::Loop);
        case EBlockEnd::Next: return IsKw(EKw::Next);
        case EBlockEnd::Wend: return IsKw(EKw::Wend);
        default: return IsKw(EKw::End);
        }
    }

    CBlock ParseBlock(EBlockEnd end) {
        CBlock block;
        for (;;) {
            SkipNewLines();
            if (Is(ETok::End)) {
                if (end != EBlockEnd::File)
                    Fail(end == EBlockEnd::Loop ? 1019 : end == EBlockEnd::Next ? 1020 : end == EBlockEnd::Wend ? 1018 : 1014);
                return block;
            }
            if (AtBlockEnd(end))
                return block;
            ParseStatement(block, end == EBlockEnd::File);
        }
    }

    void ParseStatement(CBlock& block, bool topLevel) {
        SDepth depth(*this);
        if (Is(ETok::Ident)) {
            switch (Cur().keyword) {
            case EKw::Dim: Advance(); block.push_back(ParseDim()); return;
            case EKw::ReDim: block.push_back(ParseReDim()); return;
            case EKw::Const: Advance(); block.push_back(ParseConst()); return;
            case EKw::Public:
            case EKw::Private: {
                bool isPublic = IsKw(EKw::Public);
                if (!topLevel)
                    Fail(1024);
                Advance();
                if (IsWord(u"default"))
                    Fail(1057);
                if (IsKw(EKw::Sub) || IsKw(EKw::Function)) {
                    ParseProcedure(nullptr, isPublic);
                    return;
                }
                if (IsKw(EKw::Const)) {
                    Advance();
                    block.push_back(ParseConst());
                    return;
                }
                block.push_back(ParseDim());
                return;
            }
            case EKw::Sub:
            case EKw::Function:
                if (!topLevel)
                    Fail(1024);
                ParseProcedure(nullptr, true);
                return;
            case EKw::Class:
                if (!topLevel)
                    Fail(1024);
                ParseClass();
                return;
            case EKw::If: block.push_back(ParseIf()); return;
            case EKw::Select: block.push_back(ParseSelect()); return;
            case EKw::For: block.push_back(ParseFor()); return;
            case EKw::Do: block.push_back(ParseDo()); return;
            case EKw::While: block.push_back(ParseWhile()); return;
            case EKw::Exit: block.push_back(ParseExit()); return;
            case EKw::With: block.push_back(ParseWith()); return;
            case EKw::On: block.push_back(ParseOnError()); return;
            case EKw::Set: block.push_back(ParseAssignment(true)); return;
            case EKw::Erase: block.push_back(ParseErase()); return;
            case EKw::Call: {
                auto stmt = Node<CCallStmt>();
                Advance();
                stmt->call = ParsePostfix();
                EndOfStatement();
                block.push_back(std::move(stmt));
                return;
            }
            case EKw::Option: Fail(1042);
            case EKw::Loop: Fail(1038);
            case EKw::Next: Fail(1055);
            case EKw::None:
                if (IsWord(u"stop") && (Peek().type == ETok::NewLine || Peek().type == ETok::Colon ||
                                        Peek().type == ETok::End)) {
                    // A breakpoint for a debugger; there is none.
                    Advance();
                    EndOfStatement();
                    return;
                }
                break;
            case EKw::Me: break;
            default: Fail(1024);
            }
        } else if (!Is(ETok::Dot)) {
            Fail(1024);
        }
        block.push_back(ParseAssignment(false));
    }

    PStmt ParseDim() {
        auto stmt = Node<CDimStmt>();
        do {
            CDimStmt::SVar var;
            std::u16string name = Identifier();
            if (Is(ETok::LParen)) {
                Advance();
                var.isArray = true;
                if (!Is(ETok::RParen)) {
                    do
                        var.bounds.push_back(ParseExpr());
                    while (Is(ETok::Comma) && (Advance(), true));
                }
                Expect(ETok::RParen, 1006);
            }
            if (m_scope->cls && m_scope == m_classScope) {
                AddField(name, m_fieldPublic, std::move(var.bounds), var.isArray);
                continue;
            }
            var.name = NameNode(name);
            var.name->declares = true;
            DeclareNew(name);
            stmt->vars.push_back(std::move(var));
        } while (Is(ETok::Comma) && (Advance(), true));
        EndOfStatement();
        return stmt;
    }

    PStmt ParseReDim() {
        auto stmt = Node<CReDimStmt>();
        Advance();
        if (IsWord(u"preserve")) {
            stmt->preserve = true;
            Advance();
        }
        do {
            CReDimStmt::SVar var;
            auto name = Cur().text;
            if (!Is(ETok::Ident) || Cur().keyword != EKw::None)
                Fail(1010);
            auto node = NameNode(name);
            node->assigned = true;
            Advance();
            var.target = std::move(node);
            Expect(ETok::LParen, 1005);
            do
                var.bounds.push_back(ParseExpr());
            while (Is(ETok::Comma) && (Advance(), true));
            Expect(ETok::RParen, 1006);
            stmt->vars.push_back(std::move(var));
        } while (Is(ETok::Comma) && (Advance(), true));
        EndOfStatement();
        return stmt;
    }

    PStmt ParseConst() {
        auto stmt = Node<CConstStmt>();
        do {
            std::u16string name = Identifier();
            Expect(ETok::Eq, 1011);
            auto value = ParseExpr();
            auto node = NameNode(name);
            node->declares = true;
            DeclareNew(name, true);
            stmt->items.emplace_back(std::move(node), std::move(value));
        } while (Is(ETok::Comma) && (Advance(), true));
        EndOfStatement();
        return stmt;
    }

    PStmt ParseErase() {
        auto stmt = Node<CEraseStmt>();
        Advance();
        do {
            auto node = NameNode(Identifier());
            node->assigned = true;
            stmt->targets.push_back(std::move(node));
        } while (Is(ETok::Comma) && (Advance(), true));
        EndOfStatement();
        return stmt;
    }

    PStmt ParseIf() {
        auto stmt = Node<CIfStmt>();
        Advance();
        auto condition = ParseExpr();
        ExpectKw(EKw::Then, 1017);
        if (!Is(ETok::NewLine) && !Is(ETok::Colon)) {
            // Single-line form: statements up to the line end, an optional Else.
            bool outer = m_singleLineIf;
            m_singleLineIf = true;
            CBlock thenBlock = ParseLine();
            stmt->branches.emplace_back(std::move(condition), std::move(thenBlock));
            if (IsKw(EKw::Else)) {
                Advance();
                stmt->elseBlock = ParseLine();
            }
            m_singleLineIf = outer;
            if (IsKw(EKw::End) && Peek().keyword == EKw::If) {
                Advance();
                Advance();
            }
            if (!outer)
                EndOfStatement();
            return stmt;
        }
        bool outer = m_singleLineIf;
        m_singleLineIf = false;
        stmt->branches.emplace_back(std::move(condition), ParseBlock(EBlockEnd::If));
        for (;;) {
            if (IsKw(EKw::ElseIf)) {
                Advance();
                auto c = ParseExpr();
                ExpectKw(EKw::Then, 1017);
                stmt->branches.emplace_back(std::move(c), ParseBlock(EBlockEnd::If));
                continue;
            }
            if (IsKw(EKw::Else)) {
                Advance();
                stmt->elseBlock = ParseBlock(EBlockEnd::If);
                if (IsKw(EKw::Else) || IsKw(EKw::ElseIf))
                    Fail(1014);
            }
            break;
        }
        ExpectKw(EKw::End, 1014);
        ExpectKw(EKw::If, 1012);
        m_singleLineIf = outer;
        EndOfStatement();
        return stmt;
    }

    // Statements of a single-line If, up to the line end or Else.
    CBlock ParseLine() {
        CBlock block;
        while (!Is(ETok::NewLine) && !Is(ETok::End) && !IsKw(EKw::Else)) {
            if (Is(ETok::Colon)) {
                Advance();
                continue;
            }
            if (IsKw(EKw::End) && Peek().keyword == EKw::If)
                break;
            ParseStatement(block, false);
        }
        return block;
    }

    PStmt ParseSelect() {
        auto stmt = Node<CSelectStmt>();
        Advance();
        ExpectKw(EKw::Case, 1021);
        stmt->test = ParseExpr();
        EndOfStatement();
        SkipNewLines();
        while (IsKw(EKw::Case)) {
            Advance();
            if (IsKw(EKw::Else)) {
                Advance();
                if (Is(ETok::Colon))
                    Advance();
                stmt->hasElse = true;
                stmt->elseBlock = ParseBlock(EBlockEnd::Select);
                break;
            }
            CSelectStmt::SCase c;
            do {
                CCaseClause clause;
                if (IsKw(EKw::Is)) {
                    Advance();
                    clause.kind = CCaseClause::Is;
                    clause.op = ComparisonOp();
                    if (!IsComparison())
                        Fail(1002);
                    Advance();
                    clause.low = ParseConcat();
                } else {
                    clause.low = ParseExpr();
                    if (IsKw(EKw::To)) {
                        Advance();
                        clause.kind = CCaseClause::Range;
                        clause.high = ParseExpr();
                    }
                }
                c.clauses.push_back(std::move(clause));
            } while (Is(ETok::Comma) && (Advance(), true));
            if (Is(ETok::Colon))
                Advance();
            c.body = ParseBlock(EBlockEnd::Select);
            stmt->cases.push_back(std::move(c));
        }
        ExpectKw(EKw::End, 1014);
        ExpectKw(EKw::Select, 1022);
        EndOfStatement();
        return stmt;
    }

    PStmt ParseFor() {
        Advance();
        if (IsKw(EKw::Each)) {
            auto stmt = Node<CForEachStmt>();
            Advance();
            auto var = NameNode(Identifier());
            var->assigned = true;
            stmt->variable = std::move(var);
            ExpectKw(EKw::In, 1046);
            stmt->collection = ParseExpr();
            EndOfStatement();
            ++m_loopDepthFor;
            stmt->body = ParseBlock(EBlockEnd::Next);
            --m_loopDepthFor;
            ExpectKw(EKw::Next, 1020);
            if (Is(ETok::Ident) && Cur().keyword == EKw::None)
                Advance();  // Next element
            EndOfStatement();
            return stmt;
        }
        auto stmt = Node<CForStmt>();
        auto var = NameNode(Identifier());
        var->assigned = true;
        stmt->variable = std::move(var);
        Expect(ETok::Eq, 1011);
        stmt->from = ParseExpr();
        ExpectKw(EKw::To, 1013);
        stmt->to = ParseExpr();
        if (IsWord(u"step")) {
            Advance();
            stmt->step = ParseExpr();
        }
        EndOfStatement();
        ++m_loopDepthFor;
        stmt->body = ParseBlock(EBlockEnd::Next);
        --m_loopDepthFor;
        ExpectKw(EKw::Next, 1020);
        if (Is(ETok::Ident) && Cur().keyword == EKw::None)
            Advance();
        EndOfStatement();
        return stmt;
    }

    PStmt ParseDo() {
        auto stmt = Node<CDoStmt>();
        Advance();
        if (IsKw(EKw::While) || IsKw(EKw::Until)) {
            stmt->until = IsKw(EKw::Until);
            Advance();
            stmt->condition = ParseExpr();
        }
        EndOfStatement();
        ++m_loopDepthDo;
        stmt->body = ParseBlock(EBlockEnd::Loop);
        --m_loopDepthDo;
        ExpectKw(EKw::Loop, 1019);
        if (IsKw(EKw::While) || IsKw(EKw::Until)) {
            if (stmt->condition)
                Fail(1025);
            stmt->until = IsKw(EKw::Until);
            stmt->testFirst = false;
            Advance();
            stmt->condition = ParseExpr();
        }
        EndOfStatement();
        return stmt;
    }

    PStmt ParseWhile() {
        auto stmt = Node<CDoStmt>();
        Advance();
        stmt->condition = ParseExpr();
        EndOfStatement();
        stmt->body = ParseBlock(EBlockEnd::Wend);
        ExpectKw(EKw::Wend, 1018);
        EndOfStatement();
        return stmt;
    }

    PStmt ParseExit() {
        auto stmt = Node<CExitStmt>();
        Advance();
        EProcKind kind = m_scope->procedure ? m_scope->procedure->kind : EProcKind::Sub;
        if (IsKw(EKw::Do)) {
            if (m_loopDepthDo == 0)
                Fail(1039);
            stmt->flow = EFlow::ExitDo;
        } else if (IsKw(EKw::For)) {
            if (m_loopDepthFor == 0)
                Fail(1039);
            stmt->flow = EFlow::ExitFor;
        } else if (IsKw(EKw::Sub)) {
            if (!m_scope->procedure || kind != EProcKind::Sub)
                Fail(1039);
        } else if (IsKw(EKw::Function)) {
            if (!m_scope->procedure || kind != EProcKind::Function)
                Fail(1039);
        } else if (IsWord(u"property")) {
            if (!m_scope->procedure || kind == EProcKind::Sub || kind == EProcKind::Function)
                Fail(1039);
        } else {
            Fail(1039);
        }
        Advance();
        EndOfStatement();
        return stmt;
    }

    PStmt ParseWith() {
        auto stmt = Node<CWithStmt>();
        Advance();
        stmt->object = ParseExpr();
        EndOfStatement();
        auto holder = std::make_unique<CSlotExpr>();
        holder->global = m_scope == m_global;
        std::u16string slotName = WithSlotName(m_withCount++);
        holder->slot = DeclareLocal(slotName);
        if (holder->slot < 0)
            holder->dynamicName = slotName;  // With saves and restores it, so nesting is safe
        m_withStack.push_back(holder.get());
        stmt->holder = std::move(holder);
        stmt->body = ParseBlock(EBlockEnd::With);
        m_withStack.pop_back();
        ExpectKw(EKw::End, 1014);
        ExpectKw(EKw::With, 1029);
        EndOfStatement();
        return stmt;
    }

    PStmt ParseOnError() {
        auto stmt = Node<COnErrorStmt>();
        Advance();
        if (!IsWord(u"error"))
            Fail(1002);
        Advance();
        if (IsWord(u"resume")) {
            Advance();
            ExpectKw(EKw::Next, 1002);
            stmt->resumeNext = true;
        } else if (IsWord(u"goto")) {
            Advance();
            if (!Is(ETok::Number) || ToDoubleOrZero(Cur().value) != 0)
                Fail(1002);
            Advance();
        } else {
            Fail(1002);
        }
        EndOfStatement();
        return stmt;
    }

    static std::u16string WithSlotName(int n) {
        std::string digits = std::to_string(n);
        return u" with" + std::u16string(digits.begin(), digits.end());
    }

    static double ToDoubleOrZero(const CVariant& v) {
        switch (v.Type()) {
        case EVarType::Integer: return v.Integer();
        case EVarType::Long: return v.Long();
        case EVarType::Double: return v.Double();
        default: return 1;
        }
    }

    PStmt ParseAssignment(bool isSet) {
        int line = Cur().line, column = Cur().column;
        if (isSet)
            Advance();
        size_t start = m_pos;
        size_t namesMark = m_scope->names.size(), newMark = m_newNodes.size(), callsMark = m_calls.size(),
               operatorsMark = m_operators.size();
        PExpr target = ParsePostfix();
        if (Is(ETok::Eq)) {
            Advance();
            auto stmt = std::make_unique<CAssignStmt>();
            stmt->line = line;
            stmt->column = column;
            MarkAssigned(*target);
            stmt->variable = dynamic_cast<const CNameExpr*>(target.get());
            stmt->element = dynamic_cast<const CCallExpr*>(target.get());
            stmt->target = std::move(target);
            stmt->isSet = isSet;
            stmt->value = ParseExpr();
            EndOfStatement();
            if (auto* concat = dynamic_cast<CConcatExpr*>(stmt->value.get()); concat && stmt->variable && !isSet) {
                auto* first = dynamic_cast<CNameExpr*>(concat->parts[0].get());
                if (first && NamesEqual(first->name, stmt->variable->name)) {
                    auto append = std::make_unique<CAppendStmt>();
                    static_cast<CAssignStmt&>(*append) = std::move(*stmt);
                    return append;
                }
            }
            m_assignments.push_back(stmt.get());
            return stmt;
        }
        if (isSet)
            Fail(1011);
        // A call statement: arguments follow without parentheses.
        auto stmt = std::make_unique<CCallStmt>();
        stmt->line = line;
        stmt->column = column;
        bool atEnd = AtStatementEnd() || (m_singleLineIf && IsKw(EKw::Else)) || AtLineEnd();
        if (atEnd && !(m_lastArgs == m_pos && m_argRun > 1 && m_lastArgsStart > start)) {
            if (auto* call = dynamic_cast<CCallExpr*>(target.get()); call && m_lastArgs == m_pos && m_argRun == 1) {
                // name(a): the parentheses only group the one argument, which
                // so goes by value.
                if (call->args.size() > 1)
                    throw SSyntaxError{1044, line, column};
                if (call->args.size() == 1 && call->args[0] && !dynamic_cast<CParenExpr*>(call->args[0].get())) {
                    auto paren = std::make_unique<CParenExpr>();
                    paren->line = call->args[0]->line;
                    paren->column = call->args[0]->column;
                    paren->height = call->args[0]->height + 1;
                    paren->inner = std::move(call->args[0]);
                    call->args[0] = std::move(paren);
                }
            }
            stmt->call = std::move(target);
            EndOfStatement();
            return stmt;
        }
        if (m_lastArgs == m_pos && m_lastArgsStart > start) {
            // name (a) ... : the parenthesis starts the first argument.
            size_t stop = m_lastArgsStart;
            m_pos = start;
            m_scope->names.resize(namesMark);
            m_newNodes.resize(newMark);
            m_calls.resize(callsMark);
            m_operators.resize(operatorsMark);
            target = ParsePostfix(stop);
        }
        if (!dynamic_cast<CNameExpr*>(target.get()) && !dynamic_cast<CMemberExpr*>(target.get()))
            Fail(1025);
        auto call = std::make_unique<CCallExpr>();
        call->line = line;
        call->column = column;
        call->SetTarget(std::move(target));
        m_calls.push_back(call.get());
        ParseArguments(call->args, false);
        stmt->call = std::move(call);
        EndOfStatement();
        return stmt;
    }

    static void MarkAssigned(CExpr& target) {
        if (auto* name = dynamic_cast<CNameExpr*>(&target))
            name->assigned = true;
    }

    // Arguments separated by commas, each optional; up to ")" or the statement end.
    void ParseArguments(CExprList& args, bool parenthesised) {
        auto atEnd = [&] {
            return parenthesised ? Is(ETok::RParen) : (AtStatementEnd() || (m_singleLineIf && IsKw(EKw::Else)));
        };
        if (atEnd())
            return;
        for (;;) {
            if (Is(ETok::Comma))
                args.push_back(nullptr);
            else
                args.push_back(ParseExpr());
            if (!Is(ETok::Comma))
                break;
            Advance();
            if (atEnd()) {
                args.push_back(nullptr);
                break;
            }
        }
    }

    // Procedures and classes.
    void ParseProcedure(CClassDef* cls, bool isPublic, bool isDefault = false) {
        auto proc = std::make_unique<CProcedure>();
        proc->line = Cur().line;
        proc->column = Cur().column;
        EKw kw = Cur().keyword;
        Advance();
        if (kw == EKw::Sub) {
            proc->kind = EProcKind::Sub;
        } else if (kw == EKw::Function) {
            proc->kind = EProcKind::Function;
        } else {
            if (IsWord(u"get"))
                proc->kind = EProcKind::PropertyGet;
            else if (IsWord(u"let"))
                proc->kind = EProcKind::PropertyLet;
            else if (IsKw(EKw::Set))
                proc->kind = EProcKind::PropertySet;
            else
                Fail(1049);
            Advance();
        }
        if (isDefault && proc->kind != EProcKind::PropertyGet && proc->kind != EProcKind::Function &&
            proc->kind != EProcKind::Sub)
            Fail(1058);
        proc->name = Identifier();
        proc->isPublic = isPublic;
        proc->isDefault = isDefault;
        proc->owner = cls;
        auto scope = std::make_unique<SScope>();
        scope->procedure = proc.get();
        scope->cls = cls;
        SScope* outer = m_scope;
        m_scope = scope.get();
        if (Is(ETok::LParen)) {
            Advance();
            while (!Is(ETok::RParen)) {
                CProcedure::SParam param;
                if (IsKw(EKw::ByVal)) {
                    param.byRef = false;
                    Advance();
                } else if (IsKw(EKw::ByRef)) {
                    Advance();
                }
                param.name = Identifier();
                if (Is(ETok::LParen)) {
                    Advance();
                    Expect(ETok::RParen, 1006);
                }
                if (m_scope->locals.count(Fold(param.name)))
                    Fail(1041);
                DeclareLocal(param.name);
                proc->params.push_back(std::move(param));
                if (!Is(ETok::Comma))
                    break;
                Advance();
            }
            Expect(ETok::RParen, 1006);
        }
        if ((proc->kind == EProcKind::PropertyLet || proc->kind == EProcKind::PropertySet) && proc->params.empty())
            Fail(1054);
        if (proc->kind == EProcKind::Function || proc->kind == EProcKind::PropertyGet)
            proc->resultSlot = DeclareLocal(proc->name);
        // The body may begin on the header's line, with or without a colon.
        if (Is(ETok::Colon) || Is(ETok::NewLine))
            Advance();
        int savedDo = m_loopDepthDo, savedFor = m_loopDepthFor;
        m_loopDepthDo = m_loopDepthFor = 0;
        auto savedWith = std::move(m_withStack);
        m_withStack.clear();
        proc->body = ParseBlock(EBlockEnd::Procedure);
        m_withStack = std::move(savedWith);
        m_loopDepthDo = savedDo;
        m_loopDepthFor = savedFor;
        ExpectKw(EKw::End, 1014);
        if (kw == EKw::Sub)
            ExpectKw(EKw::Sub, 1016);
        else if (kw == EKw::Function)
            ExpectKw(EKw::Function, 1015);
        else
        {
            if (!IsWord(u"property"))
                Fail(1050);
            Advance();
        }
        EndOfStatement();
        m_scope = outer;
        CProcedure* raw = proc.get();
        m_scopes.push_back(std::move(scope));
        m_program->procedures.push_back(std::move(proc));
        if (!cls) {
            // A procedure defined again replaces the earlier one.
            std::u16string folded = Fold(raw->name);
            if (m_program->classIndex.count(folded) || m_program->globalIndex.count(folded))
                throw SSyntaxError{1041, raw->line, raw->column};
            m_program->procedureIndex[folded] = raw;
            return;
        }
        AddClassProcedure(*cls, raw);
    }

    CClassDef::SMember& ClassMember(CClassDef& cls, const std::u16string& name) {
        std::u16string folded = Fold(name);
        auto it = cls.memberIndex.find(folded);
        if (it != cls.memberIndex.end())
            return cls.members[static_cast<size_t>(it->second)];
        cls.memberIndex.emplace(folded, static_cast<int>(cls.members.size()));
        cls.memberNames.push_back(name);
        cls.members.emplace_back();
        return cls.members.back();
    }

    CClassDef::SField& AddField(const std::u16string& name, bool isPublic, CExprList bounds, bool isArray) {
        CClassDef& cls = *m_scope->cls;
        auto& member = ClassMember(cls, name);
        if (member.field >= 0 || member.method || member.get || member.let || member.set)
            Fail(1041);
        member.field = static_cast<int>(cls.fields.size());
        member.isPublic = isPublic;
        cls.fields.push_back({name, isPublic, std::move(bounds), isArray, false, CVariant()});
        return cls.fields.back();
    }

    // Const at the class level: a field that holds its literal from the
    // start and takes no assignment.
    void ParseClassConst(bool isPublic) {
        do {
            std::u16string name = Identifier();
            Expect(ETok::Eq, 1011);
            PExpr value = Unwrap(ParseExpr());
            auto* literal = dynamic_cast<CLiteral*>(value.get());
            if (!literal)
                Fail(1045);
            auto& field = AddField(name, isPublic, {}, false);
            field.constant = true;
            field.value = literal->value;
        } while (Is(ETok::Comma) && (Advance(), true));
        EndOfStatement();
    }

    void AddClassProcedure(CClassDef& cls, const CProcedure* proc) {
        if (NamesEqual(proc->name, u"Class_Initialize") || NamesEqual(proc->name, u"Class_Terminate")) {
            if (!proc->params.empty())
                throw SSyntaxError{1053, proc->line, proc->column};
            (NamesEqual(proc->name, u"Class_Initialize") ? cls.initialize : cls.terminate) = proc;
        }
        auto& member = ClassMember(cls, proc->name);
        const CProcedure** slot = nullptr;
        switch (proc->kind) {
        case EProcKind::Sub:
        case EProcKind::Function: slot = &member.method; break;
        case EProcKind::PropertyGet: slot = &member.get; break;
        case EProcKind::PropertyLet: slot = &member.let; break;
        case EProcKind::PropertySet: slot = &member.set; break;
        }
        if (*slot || member.field >= 0 || (member.method && proc->kind != EProcKind::Sub && proc->kind != EProcKind::Function) ||
            ((proc->kind == EProcKind::Sub || proc->kind == EProcKind::Function) && (member.get || member.let || member.set)))
            throw SSyntaxError{1041, proc->line, proc->column};
        *slot = proc;
        member.isPublic = proc->isPublic;
        if (proc->isDefault) {
            if (cls.defaultMember >= 0)
                throw SSyntaxError{1052, proc->line, proc->column};
            cls.defaultMember = cls.memberIndex[Fold(proc->name)];
        }
    }

    void ParseClass() {
        Advance();
        auto cls = std::make_unique<CClassDef>();
        cls->name = Identifier();
        std::u16string folded = Fold(cls->name);
        if (m_program->classIndex.count(folded) || m_program->procedureIndex.count(folded))
            Fail(1041);
        EndOfStatement();
        auto scope = std::make_unique<SScope>();
        scope->cls = cls.get();
        SScope* outer = m_scope;
        m_scope = scope.get();
        m_classScope = scope.get();
        for (;;) {
            SkipNewLines();
            if (IsKw(EKw::End))
                break;
            if (Is(ETok::End))
                Fail(1014);
            bool isPublic = true, isDefault = false, modifier = false;
            if (IsKw(EKw::Public) || IsKw(EKw::Private)) {
                isPublic = IsKw(EKw::Public);
                modifier = true;
                Advance();
                if (IsWord(u"default")) {
                    if (!isPublic)
                        Fail(1057);
                    isDefault = true;
                    Advance();
                }
            }
            if (IsKw(EKw::Sub) || IsKw(EKw::Function) || IsWord(u"property")) {
                ParseProcedure(cls.get(), isPublic, isDefault);
                m_scope = scope.get();
                continue;
            }
            if (isDefault)
                Fail(1058);
            if (IsKw(EKw::Const)) {
                Advance();
                ParseClassConst(isPublic);
                continue;
            }
            if (IsKw(EKw::Dim))
                Advance();
            else if (!modifier)
                Fail(1024);
            m_fieldPublic = isPublic;
            ParseDim();
        }
        ExpectKw(EKw::End, 1014);
        ExpectKw(EKw::Class, 1047);
        EndOfStatement();
        m_scope = outer;
        m_classScope = nullptr;
        m_scopes.push_back(std::move(scope));
        m_program->classIndex.emplace(folded, cls.get());
        m_program->classes.push_back(std::move(cls));
    }

    // Expressions, lowest precedence first.
    PExpr Binary(Automation::EBinaryOp op, PExpr left, PExpr right, int line, int column) {
        auto node = CBinaryExpr::Make(op);
        node->line = line;
        node->column = column;
        node->op = op;
        node->left = Unwrap(std::move(left));
        node->right = Unwrap(std::move(right));
        node->height = std::max(node->left->height, node->right->height) + 1;
        CheckHeight(node->height);
        m_operators.push_back(node.get());
        return node;
    }

    // Evaluation recurses as deep as the tree: a bound keeps it on the stack.
    void CheckHeight(int height) const {
        if (height > kMaxHeight)
            Fail(28);
    }
    static int HeightOf(const CExprList& list) {
        int h = 0;
        for (const auto& e : list)
            if (e)
                h = std::max(h, e->height);
        return h;
    }

    // Parentheses inside an operation only grouped it.
    static PExpr Unwrap(PExpr e) {
        while (auto* paren = dynamic_cast<CParenExpr*>(e.get()))
            e = std::move(paren->inner);
        return e;
    }

    bool Matches(EKw kw) { return IsKw(kw); }
    bool Matches(ETok tok) { return Is(tok); }

    // A left-associative level: operands from next, operators by keyword or token.
    template <class TNext, class TKind>
    PExpr Associate(TNext next, std::initializer_list<std::pair<TKind, Automation::EBinaryOp>> ops) {
        PExpr left = (this->*next)();
        for (;;) {
            bool matched = false;
            for (auto [kind, op] : ops) {
                if (Matches(kind)) {
                    int line = Cur().line, column = Cur().column;
                    Advance();
                    left = Binary(op, std::move(left), (this->*next)(), line, column);
                    matched = true;
                    break;
                }
            }
            if (!matched)
                return left;
        }
    }

    template <class TNext>
    PExpr LeftAssoc(TNext next, std::initializer_list<std::pair<EKw, Automation::EBinaryOp>> ops) {
        return Associate<TNext, EKw>(next, ops);
    }

    PExpr ParseExpr() {
        SDepth depth(*this);
        return LeftAssoc(&CParser::ParseEqv, {{EKw::Imp, EBinaryOp::Imp}});
    }
    PExpr ParseEqv() { return LeftAssoc(&CParser::ParseXor, {{EKw::Eqv, EBinaryOp::Eqv}}); }
    PExpr ParseXor() { return LeftAssoc(&CParser::ParseOr, {{EKw::Xor, EBinaryOp::Xor}}); }
    PExpr ParseOr() { return LeftAssoc(&CParser::ParseAnd, {{EKw::Or, EBinaryOp::Or}}); }
    PExpr ParseAnd() { return LeftAssoc(&CParser::ParseNot, {{EKw::And, EBinaryOp::And}}); }
    PExpr ParseNot() {
        if (IsKw(EKw::Not)) {
            SDepth depth(*this);
            auto node = Node<CUnaryExpr>();
            Advance();
            node->isNot = true;
            node->operand = ParseNot();
            node->height = node->operand->height + 1;
            CheckHeight(node->height);
            return node;
        }
        return ParseCompare();
    }

    bool IsComparison() const {
        switch (Cur().type) {
        case ETok::Eq: case ETok::Ne: case ETok::Lt: case ETok::Le: case ETok::Gt: case ETok::Ge: return true;
        default: return false;
        }
    }
    EBinaryOp ComparisonOp() const {
        switch (Cur().type) {
        case ETok::Ne: return EBinaryOp::NotEqual;
        case ETok::Lt: return EBinaryOp::Less;
        case ETok::Le: return EBinaryOp::LessEqual;
        case ETok::Gt: return EBinaryOp::Greater;
        case ETok::Ge: return EBinaryOp::GreaterEqual;
        default: return EBinaryOp::Equal;
        }
    }

    PExpr ParseCompare() {
        PExpr left = ParseConcat();
        for (;;) {
            int line = Cur().line, column = Cur().column;
            if (IsKw(EKw::Is)) {
                Advance();
                auto node = std::make_unique<CIsExpr>();
                node->line = line;
                node->column = column;
                node->left = std::move(left);
                node->right = ParseConcat();
                left = std::move(node);
                continue;
            }
            if (!IsComparison())
                return left;
            EBinaryOp op = ComparisonOp();
            Advance();
            // "a = Not b": Not may open the right operand.
            left = Binary(op, std::move(left), IsKw(EKw::Not) ? ParseNot() : ParseConcat(), line, column);
        }
    }

    template <class TNext>
    PExpr TokenAssoc(TNext next, std::initializer_list<std::pair<ETok, EBinaryOp>> ops) {
        return Associate<TNext, ETok>(next, ops);
    }

    PExpr ParseConcat() {
        PExpr first = ParseAdd();
        if (!Is(ETok::Amp))
            return first;
        auto node = std::make_unique<CConcatExpr>();
        node->line = Cur().line;
        node->column = Cur().column;
        node->parts.push_back(Unwrap(std::move(first)));
        while (Is(ETok::Amp)) {
            Advance();
            node->parts.push_back(Unwrap(ParseAdd()));
        }
        node->height = HeightOf(node->parts) + 1;
        CheckHeight(node->height);
        return node;
    }
    PExpr ParseAdd() {
        return TokenAssoc(&CParser::ParseMod, {{ETok::Plus, EBinaryOp::Add}, {ETok::Minus, EBinaryOp::Subtract}});
    }
    PExpr ParseMod() { return LeftAssoc(&CParser::ParseIntDiv, {{EKw::Mod, EBinaryOp::Modulo}}); }
    PExpr ParseIntDiv() { return TokenAssoc(&CParser::ParseMul, {{ETok::Backslash, EBinaryOp::IntDivide}}); }
    PExpr ParseMul() {
        return TokenAssoc(&CParser::ParsePow, {{ETok::Star, EBinaryOp::Multiply}, {ETok::Slash, EBinaryOp::Divide}});
    }
    // Negation binds tighter than ^: -3 ^ 2 is 9.
    PExpr ParsePow() { return TokenAssoc(&CParser::ParseUnary, {{ETok::Caret, EBinaryOp::Power}}); }
    PExpr ParseUnary() {
        if (Is(ETok::Minus) || Is(ETok::Plus)) {
            SDepth depth(*this);
            bool minus = Is(ETok::Minus);
            auto node = Node<CUnaryExpr>();
            Advance();
            PExpr operand = ParseUnary();
            if (!minus)
                return operand;
            if (auto* lit = dynamic_cast<CLiteral*>(operand.get()); lit && lit->value.IsNumeric()) {
                lit->value = Negate(lit->value);
                return operand;
            }
            node->height = operand->height + 1;
            CheckHeight(node->height);
            node->operand = std::move(operand);
            return node;
        }
        return ParsePostfix();
    }

    PExpr Literal(CVariant value) {
        auto node = Node<CLiteral>();
        node->value = std::move(value);
        node->hard = true;
        Advance();
        return node;
    }

    PExpr ParsePrimary() {
        const SToken& t = Cur();
        switch (t.type) {
        case ETok::Number:
        case ETok::Date: return Literal(t.value);
        case ETok::String: return Literal(CVariant(t.text));
        case ETok::LParen: {
            auto node = Node<CParenExpr>();
            Advance();
            node->inner = ParseExpr();
            node->height = node->inner->height + 1;
            Expect(ETok::RParen, 1006);
            return node;
        }
        case ETok::Dot: {
            auto node = Node<CMemberExpr>();
            Advance();
            if (m_withStack.empty()) {
                // Outside With the reference fails when it runs.
                auto fail = std::make_unique<CFailExpr>();
                fail->number = errInvalidReference;
                node->object = std::move(fail);
            } else {
                node->object = std::make_unique<CSlotExpr>(*m_withStack.back());
            }
            node->name = MemberName();
            return node;
        }
        case ETok::Ident: break;
        default: Fail(1023);
        }
        switch (t.keyword) {
        case EKw::True: return Literal(CVariant(true));
        case EKw::False: return Literal(CVariant(false));
        case EKw::Empty: return Literal(CVariant());
        case EKw::Null: return Literal(CVariant::Null());
        case EKw::Nothing: return Literal(CVariant::Nothing());
        case EKw::Me: {
            if (!m_scope->cls)
                Fail(1037);
            auto node = Node<CMeExpr>();
            Advance();
            return node;
        }
        case EKw::New: {
            auto node = Node<CNewExpr>();
            Advance();
            node->className = Identifier();
            m_newNodes.push_back(node.get());
            return node;
        }
        case EKw::None: break;
        default: Fail(1023);
        }
        auto node = NameNode(t.text);
        Advance();
        return node;
    }

    // After a dot any word is a member name, reserved or not.
    std::u16string MemberName() {
        if (!Is(ETok::Ident))
            Fail(1010);
        std::u16string name = Cur().text;
        Advance();
        return name;
    }

    // A primary with its calls, indexes and members, up to the token stop
    // (where a call statement's first argument begins). m_lastArgs is the
    // token after the last argument list read, m_lastArgsStart the "(" of
    // the row of argument lists it ends.
    PExpr ParsePostfix(size_t stop = SIZE_MAX) {
        PExpr expr = ParsePrimary();
        for (;;) {
            if (Is(ETok::LParen)) {
                if (m_pos == stop || dynamic_cast<CLiteral*>(expr.get()))
                    return expr;
                size_t open = m_pos;
                auto call = Node<CCallExpr>();
                Advance();
                ParseArguments(call->args, true);
                Expect(ETok::RParen, 1006);
                call->height = std::max(HeightOf(call->args), expr->height) + 1;
                CheckHeight(call->height);
                call->SetTarget(std::move(expr));
                m_calls.push_back(call.get());
                expr = std::move(call);
                if (m_lastArgs != open)
                    m_lastArgsStart = open, m_argRun = 0;
                ++m_argRun;
                m_lastArgs = m_pos;
                continue;
            }
            if (Is(ETok::Dot) && !Cur().spaceBefore) {
                auto member = Node<CMemberExpr>();
                Advance();
                member->name = MemberName();
                member->height = expr->height + 1;
                CheckHeight(member->height);
                member->object = std::move(expr);
                expr = std::move(member);
                continue;
            }
            return expr;
        }
    }

    // Binding of names once the whole text is known.
    void Bind() {
        for (auto* node : m_newNodes) {
            auto it = m_program->classIndex.find(Fold(node->className));
            if (it != m_program->classIndex.end())
                node->cls = it->second;
            else if (m_outer && m_outer->classIndex.count(Fold(node->className)))
                node->cls = m_outer->classIndex.at(Fold(node->className));
        }
        for (auto& scope : m_scopes)
            BindScope(*scope);
        for (auto& scope : m_scopes)
            for (CNameExpr* node : scope->names)
                node->peek = node->bind == EBind::Local    ? EPeek::Local
                             : node->bind == EBind::Global ? EPeek::Global
                             : node->bind == EBind::Field  ? EPeek::Field
                                                           : EPeek::None;
        // Innermost calls first: a call's mode may depend on its target's.
        for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
            (*it)->Resolve();
        for (auto* node : m_operators)
            node->Resolve();
        for (auto* stmt : m_assignments)
            stmt->Resolve();
        for (auto& proc : m_program->procedures) {
            if (proc->resultSlot < 0 || proc->body.size() != 1)
                continue;
            auto* let = dynamic_cast<const CAssignStmt*>(proc->body[0].get());
            if (let && typeid(*let) == typeid(CAssignStmt) && !let->isSet && let->variable &&
                let->variable->bind == EBind::Local && let->variable->slot == proc->resultSlot)
                proc->soleResult = let;
        }
    }

    void BindScope(SScope& scope) {
        for (CNameExpr* node : scope.names) {
            std::u16string folded = Fold(node->name);
            // Inside a function its name with arguments calls it again.
            if (scope.procedure && node->callTarget && scope.procedure->resultSlot >= 0 &&
                NamesEqual(node->name, scope.procedure->name)) {
                if (scope.cls) {
                    node->bind = EBind::Member;
                } else {
                    node->bind = EBind::Procedure;
                    node->procedure = scope.procedure;
                }
                continue;
            }
            if (scope.procedure) {
                auto it = scope.locals.find(folded);
                if (it != scope.locals.end()) {
                    node->bind = EBind::Local;
                    node->slot = it->second;
                    node->readOnly = scope.readOnly[static_cast<size_t>(it->second)];
                    continue;
                }
            }
            if (scope.cls) {
                if (const auto* member = scope.cls->Find(folded)) {
                    if (member->field >= 0) {
                        node->bind = EBind::Field;
                        node->slot = member->field;
                        node->readOnly = scope.cls->fields[static_cast<size_t>(member->field)].constant;
                    } else {
                        node->bind = EBind::Member;
                    }
                    continue;
                }
            }
            // So does code run by Execute in that function.
            if (&scope == m_global && m_hostScope && node->callTarget && m_hostScope->resultSlot >= 0 &&
                NamesEqual(node->name, m_hostScope->name)) {
                if (m_hostScope->owner) {
                    node->bind = EBind::Member;
                } else {
                    node->bind = EBind::Procedure;
                    node->procedure = m_hostScope;
                }
                continue;
            }
            if (&scope == m_global && m_outer && m_dynamicDeclared.count(folded)) {
                node->bind = EBind::Dynamic;
                continue;
            }
            if (&scope == m_global && m_hostScope) {
                // Code run by Execute sees the procedure's variables and, in
                // a class, its object's members.
                auto it = m_hostScope->localIndex.find(folded);
                if (it != m_hostScope->localIndex.end()) {
                    node->bind = EBind::Local;
                    node->slot = it->second;
                    continue;
                }
                if (const CClassDef* cls = m_hostScope->owner)
                    if (const auto* member = cls->Find(folded)) {
                        node->bind = member->field >= 0 ? EBind::Field : EBind::Member;
                        node->slot = member->field;
                        if (member->field >= 0)
                            node->readOnly = cls->fields[static_cast<size_t>(member->field)].constant;
                        continue;
                    }
            }
            if (BindGlobal(*node, folded, *m_program) || (m_outer && BindGlobal(*node, folded, *m_outer)))
                continue;
            if (const SBuiltin* builtin = FindBuiltin(node->name)) {
                node->bind = EBind::Builtin;
                node->builtin = builtin;
                continue;
            }
            if (node->assigned && !m_program->optionExplicit && !m_hostNames.count(folded)) {
                // An implicit variable of the scope that assigns it.
                if (scope.procedure) {
                    node->bind = EBind::Local;
                    node->slot = scope.slotCount++;
                    scope.locals.emplace(folded, node->slot);
                    scope.readOnly.resize(static_cast<size_t>(scope.slotCount));
                } else if (m_outer) {
                    node->bind = EBind::Dynamic;
                } else {
                    node->bind = EBind::Global;
                    node->slot = m_program->globalCount++;
                    m_program->globalIndex.emplace(folded, node->slot);
                    m_program->globalNames.push_back(node->name);
                    m_program->globalReadOnly.push_back(false);
                }
                continue;
            }
            node->bind = EBind::Dynamic;
        }
        if (scope.procedure) {
            scope.procedure->slotCount = scope.slotCount;
            scope.procedure->localIndex = scope.locals;
        }
    }

    // A global variable or procedure of the program.
    static bool BindGlobal(CNameExpr& node, const std::u16string& folded, const CProgram& program) {
        auto g = program.globalIndex.find(folded);
        if (g != program.globalIndex.end()) {
            node.bind = EBind::Global;
            node.slot = g->second;
            node.readOnly = program.globalReadOnly[static_cast<size_t>(g->second)];
            return true;
        }
        auto p = program.procedureIndex.find(folded);
        if (p != program.procedureIndex.end()) {
            node.bind = EBind::Procedure;
            node.procedure = p->second;
            return true;
        }
        return false;
    }

    std::vector<SToken> m_tokens;
    size_t m_pos = 0;
    std::shared_ptr<CProgram> m_program;
    std::vector<std::unique_ptr<SScope>> m_scopes;
    SScope* m_global = nullptr;
    SScope* m_scope = nullptr;
    SScope* m_classScope = nullptr;
    bool m_fieldPublic = true;
    bool m_singleLineIf = false;
    int m_depth = 0;
    int m_loopDepthDo = 0;
    int m_loopDepthFor = 0;
    int m_withCount = 0;
    std::vector<CSlotExpr*> m_withStack;
    std::vector<CNewExpr*> m_newNodes;
    std::vector<CCallExpr*> m_calls;
    std::vector<CBinaryExpr*> m_operators;
    std::vector<CAssignStmt*> m_assignments;
    size_t m_lastArgs = SIZE_MAX;
    size_t m_lastArgsStart = 0;
    int m_argRun = 0;  // argument lists in a row at the end of the chain
    std::unordered_set<std::u16string> m_hostNames;
    std::unordered_set<std::u16string> m_dynamicDeclared;  // folded names
    const CProgram* m_outer = nullptr;
    std::shared_ptr<const CProgram> m_outerHolder;
    const CProcedure* m_hostScope = nullptr;
    bool m_expressionOnly = false;
};

} // namespace

std::shared_ptr<const CProgram> Compile(const std::u16string& text, const std::vector<std::u16string>& hostNames) {
    CParser parser(text);
    for (const auto& name : hostNames)
        parser.AddHostName(name);
    return parser.Run();
}

std::shared_ptr<const CProgram> CompileDynamic(const std::u16string& text, const std::vector<std::u16string>& hostNames,
                                               std::shared_ptr<const CProgram> outer, const CProcedure* scope,
                                               bool expression) {
    CParser parser(text);
    for (const auto& name : hostNames)
        parser.AddHostName(name);
    parser.SetOuter(std::move(outer), scope, expression);
    return parser.Run();
}

} // namespace VBScript
