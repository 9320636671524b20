#pragma once
// Pumps: the small state machines that move bytes between the pipes of a
// pipeline. A pump takes bytes from up to eight input sections and gives bytes
// to up to eight output sections; the pipeline calls Step until it has nothing
// more to do.

#include "Tree.h"
#include "UnicodeString.h"

#include <cstdint>

class CPipe;
class CPipeLine;
class CSection;

// What Step returns.
enum TPumpStepResult {
    PSR_Continue = 0, // progress made; call again at once
    PSR_Wait = 1,     // nothing more can be done now
    PSR_Complete = 2, // everything delivered
    PSR_Break = 3,    // stop the whole run, a normal end
    PSR_Abort = 4,    // stop the whole run as failed
};

// The scheduler's verdict per pump and pass, ordered: a pipe's and a pass's
// status is the largest of its members'.
enum TPumpStatus {
    PS_Null = 0,
    PS_Complete = 1,
    PS_CantDo = 2,
    PS_Ok = 3,
    PS_Break = 4,
    PS_Abort = 5,
};

// One writer-to-reader link of a pipe, as handed to Connect.
struct CPipeLink {
    CPipe* pipe;
    CSection* section;
};

// A node of the pump tree: a pipeline owns the pumps attached to its pipes, a
// compound pump its inner pumps, in the order they were added.
class CPump : public NObj::CTree<CPump> {
public:
    static constexpr int kSlots = 8;
    enum TDirection { dirInput = 0, dirOutput = 1 };

    CPump();

    // Records the link's section at the slot; a pump without a parent joins the
    // pump list of the pipeline that owns the pipe.
    virtual void Connect(int slot, int direction, const CPipeLink& link);
    // Once per run, before the first pass.
    virtual void Start() {}
    virtual TPumpStepResult Step() { return PSR_Wait; }
    // After a run that finished.
    virtual void OnComplete() {}
    // At the end of every run, after a failure too; may come more than once.
    virtual void Close() {}

    // "Null", "Complete", "Can't do", "Ok", "Break", "Abort".
    static NObj::CUnicodeString GetStatusText(int status);

    bool IsComplete() const { return completed; }
    bool IsConnected(int slot, int direction) const;
    // The writer of the input section at the slot.
    CPump* GetInputSourcePump(int slot) const;
    bool IsDescendantOf(const CPump* ancestor) const;
    CPump* GetRoot();
    CPump* GetParent() const { return Parent(); }
    // How many pumps this one owns.
    int GetChildCount() const { return NumberOfChildren(); }
    TPumpStatus GetStatus() const { return status; }

protected:
    // Data operations for Step. A granularity of 0 means the section's alignment.
    int GetInputSize(int slot, int granularity = 0);
    uint8_t* GetInputBuffer(int slot) const;
    void ConsumeInput(int slot, int n);
    int GetOutputSpace(int slot, int size, int granularity = 0);
    // Output 0 asked as an overlapping request: in a pipe's chain the room
    // reaches over the input not yet read.
    int GetAvailableOutputSpace(int size, int granularity = 0);
    uint8_t* GetOutputBuffer(int slot) const;
    void CommitOutput(int slot, int n);
    // The alignment of the section at a slot (1 when nothing is attached).
    int InputSectionAlignment(int slot) const;
    int OutputSectionAlignment(int slot) const;
    // Hands n granted bytes from input 0 to output 0; no copy when output 0
    // already lies over them.
    void PassInputToOutput(int n);
    // The unit in which input 0 is handed to output 0: section alignments are
    // 1, 2 or 4, so the larger is a multiple of both.
    int PassUnit() const;

    // Appends a pump to the ones this one owns.
    void Adopt(CPump* pump);

    CSection* inputSections[kSlots] = {};
    CSection* outputSections[kSlots] = {};
    // The smallest block one Step needs at an input or makes at an output.
    int inputSize[kSlots];
    int outputSize[kSlots];
    // The unit of a slot's data; 0 takes the other side's value.
    int inputAlignment[kSlots];
    int outputAlignment[kSlots];
    // Output bytes made of one input byte inside a pipe's chain.
    int expansion = 1;
    // Output 0 lives in the pipe of input 0, over the input already consumed.
    bool sharesBuffer = false;
    int connectedInputs = 0;
    int connectedOutputs = 0;
    int finishedInputs = 0;
    int finishedOutputs = 0;
    TPumpStatus status = PS_Null;
    bool started = false;
    bool completed = false;

private:
    friend class CPipe;
    friend class CPipeLine;
    friend class CSection;

    CSection* inputSection(int slot) const;
    CSection* outputSection(int slot) const;
    // Start of a run: counters cleared, Start called once.
    void StartRun();
    // One turn of the pump in a pass of the pipe.
    void RunStep(CPipeLine& line);
    bool PassesFinishTest() const;
    void MarkCompleted(CPipeLine& line);
    void TraceStep(const int* lengthsBefore, int spaceBefore) const;
    int OutputRoom() const;
    // OnComplete once per run, however many pipes the pump is in.
    void NotifyComplete();

    bool m_notified = false;
};

// The first pump of type T in the tree from root, root included, depth
// first; null when there is none. Callers reach inner pumps of the chains
// that image files build this way.
template <class T>
T* FindPump(CPump* root)
{
    if (auto* found = dynamic_cast<T*>(root))
        return found;
    for (CPump* child = root->FirstChild(); child; child = child->NextSibling())
        if (T* found = FindPump<T>(child))
            return found;
    return nullptr;
}

// A pump made of a chain of inner pumps: connecting it connects its first inner
// pump's input and its last inner pump's output, and the inner pumps form a
// chain inside the input pipe. Its input must be attached before its output.
class CCompoundPump : public CPump {
public:
    // A null pump is ignored.
    CCompoundPump* AddPump(CPump* pump);
    bool IsEmpty() const { return FirstChild() == nullptr; }
    void Connect(int slot, int direction, const CPipeLink& link) override;

protected:
    bool inputConnected = false;
    bool outputConnected = false;
};
