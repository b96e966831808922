// Links: finding them by tag, handler chains, and the stock binding to the protocol.

#include "FakeSequence.h"

#include "platform/dialog/ParameterBinding.h"
#include "platform/dialog/UILink.h"
#include "platform/protocol/ProtocolBinding.h"
#include "platform/protocol/SeqLimTags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using LongLink = MrUILinkLimited<long>;
using DoubleLink = MrUILinkLimited<double>;
using OptionLink = MrUILinkSelection<unsigned>;
using SwitchLink = MrUILinkSelection<bool>;

TEST(LinkSearch, AnArrayIsOneLinkForEveryElementAndEveryWayOfAsking)
{
    fake::Sequence seq;
    // The index in the tag picks no link of its own. A handler registered through any of these
    // pointers therefore serves the whole array and is told the element by its index argument.
    DoubleLink* byElement = _search<DoubleLink>(&seq.limits, "tr.0");
    ASSERT_NE(byElement, nullptr);
    // Only element 0 of TR is declared, yet the link is found. Finding a link does not mean that
    // the element is available.
    EXPECT_EQ(_search<DoubleLink>(&seq.limits, "tr.3"), byElement);
    EXPECT_EQ(_searchElm<DoubleLink>(&seq.limits, "tr"), byElement);
    EXPECT_EQ(_search<DoubleLink>(byElement, "tr.0"), byElement);
}

TEST(LinkSearch, AnswersNullForWhatDoesNotExist)
{
    fake::Sequence seq;
    EXPECT_EQ(_search<LongLink>(&seq.limits, "matrix.1"), nullptr) << "a plain parameter has no elements";
    EXPECT_EQ(_search<DoubleLink>(&seq.limits, "te.16"), nullptr) << "past the end of the array";
    EXPECT_EQ(_search<LongLink>(&seq.limits, "no_such_tag"), nullptr);
    // The type asked for must be that of the parameter. A wrong one gives null, not a link of
    // another type.
    EXPECT_EQ(_search<DoubleLink>(&seq.limits, "matrix"), nullptr) << "matrix is an integer parameter";
    // These limits were never given to an editor, and it is the editor that supplies the links.
    SeqLim unknownLimits;
    EXPECT_EQ(_search<LongLink>(&unknownLimits, "matrix"), nullptr) << "limits no editor serves";
}

TEST(LinkSearch, CreatesASequenceParameterOnce)
{
    fake::Sequence seq;
    // The last argument is the position, which the link reports back.
    DoubleLink* created = _create<DoubleLink>(&seq.limits, "seq_res5", 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->position(), 0);
    EXPECT_EQ(_search<DoubleLink>(&seq.limits, "seq_res5"), created);
    // A second creation answers null and not the link that exists, so code that may run twice has
    // to search for the tag first.
    EXPECT_EQ(_create<DoubleLink>(&seq.limits, "seq_res5", 0), nullptr);
    EXPECT_EQ(_create<LongLink>(&seq.limits, "matrix", 1), nullptr) << "a stock parameter cannot be created again";
    EXPECT_FALSE(created->isAvailable(0)) << "without handlers it offers nothing";
}

// A chain of set-value handlers: each new one calls the one it replaced first.
LongLink::PFctSetValue replacedMatrixSetter = nullptr;
// Handlers are plain functions without state of their own, so what one of them sees reaches the
// test through a variable.
long segmentsWhenMatrixSet = 0;

long matrixSetter(LongLink* link, long value, long index)
{
    // Goes through the stored pointer, so the registration must have filled it before the first
    // write. The replaced setter runs first, and what it returns is passed on as the value set.
    const long set = replacedMatrixSetter(link, value, index);
    segmentsWhenMatrixSet = link->prot().segments();
    // Written after the replaced setter has finished, so that nothing it does can override the
    // adjustment.
    link->prot().fastImaging().segments = 2;
    return set;
}

TEST(HandlerChain, ANewHandlerGetsTheOneItReplacedAndCallsIt)
{
    fake::Sequence seq;
    LongLink* matrix = _search<LongLink>(&seq.limits, "matrix");
    replacedMatrixSetter = matrix->registerSetValueHandler(matrixSetter);
    ASSERT_NE(replacedMatrixSetter, nullptr) << "the stock setter was installed before the sequence's";

    EXPECT_EQ(matrix->value(256, 0), 256);
    EXPECT_EQ(seq.prot.kSpace().baseResolution, 256) << "the stock setter wrote the field";
    // The count was read between the stock setter and the new handler's own write. 1 here and 2 in
    // the protocol afterwards prove that order.
    EXPECT_EQ(segmentsWhenMatrixSet, 1);
    EXPECT_EQ(seq.prot.segments(), 2) << "the new handler adjusted what depends on the value";
    // Registering returns the handler that was in place, so this also leaves the link with its
    // stock setter again.
    EXPECT_EQ(matrix->registerSetValueHandler(replacedMatrixSetter), &matrixSetter);
}

TEST(HandlerChain, RemovingTheSetterMakesTheParameterReadOnly)
{
    fake::Sequence seq;
    LongLink* matrix = _search<LongLink>(&seq.limits, "matrix");
    ASSERT_TRUE(matrix->isEditable(0));
    matrix->registerSetValueHandler(nullptr);
    EXPECT_FALSE(matrix->isEditable(0));
    // The call returns the value now in force, 128, and not the one asked for. A caller can tell
    // from it that the write did not take effect.
    EXPECT_EQ(matrix->value(256, 0), 128) << "a write without a setter changes nothing";
    EXPECT_EQ(seq.prot.kSpace().baseResolution, 128);
}

// False says that the handler has no limits to give, but the search mode it sets is still used.
bool noLimitsOfItsOwn(LongLink*, mrstd::vector<MrLimit<long>>&, unsigned long& searchMode, long)
{
    searchMode = search_mode::bisect;
    return false;
}
// True with an empty list is the opposite answer: the handler has decided, and there is nothing to
// choose.
bool emptyLimits(LongLink*, mrstd::vector<MrLimit<long>>& limits, unsigned long&, long)
{
    limits.clear();
    return true;
}

TEST(HandlerChain, AHandlerWithoutLimitsLeavesTheDeclaredOnesAnEmptyListMakesReadOnly)
{
    fake::Sequence seq;
    LongLink* segments = _search<LongLink>(&seq.limits, "segments");
    segments->registerGetLimitsHandler(noLimitsOfItsOwn);
    EXPECT_TRUE(segments->isEditable(0)) << "the editor falls back on the declared 1..16";
    mrstd::vector<MrLimit<long>> limits;
    // Starts with a mode other than the one the handler sets, so that the comparison below shows
    // who wrote it.
    unsigned long searchMode = search_mode::trustLimits;
    // This call includes the fall-back on the declared limits, which the handler's own answer of
    // false would not give.
    ASSERT_TRUE(segments->offeredLimits(limits, searchMode, 0));
    EXPECT_EQ(limits.front().last(), 16);
    EXPECT_EQ(searchMode, search_mode::bisect) << "searched as the handler asked";

    segments->registerGetLimitsHandler(emptyLimits);
    EXPECT_FALSE(segments->isEditable(0));
}

TEST(StockBinding, TimesAreShownInMillisecondsAndStoredInMicroseconds)
{
    fake::Sequence seq;
    DoubleLink* te = _search<DoubleLink>(&seq.limits, "te.0");
    EXPECT_DOUBLE_EQ(te->value(0), 10.0);
    // The two-argument form writes, with the value first and the element second; the form with the
    // element alone reads.
    te->value(12.5, 0);
    EXPECT_EQ(seq.prot.te()[0], 12500);
}

TEST(StockBinding, DeclaredLimitsBecomeIntervals)
{
    fake::Sequence seq;
    mrstd::vector<MrLimit<double>> limits;
    unsigned long searchMode = 0;
    ASSERT_TRUE(_search<DoubleLink>(&seq.limits, "te.0")->getLimits(limits, searchMode, 0));
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_DOUBLE_EQ(limits[0].lower(), 0.5);
    // Steps of 10 µs become 0.01 ms, which has no exact binary form, so the increment and the end
    // are compared with a tolerance. The lower end of 500 µs is 0.5 ms and exact.
    EXPECT_NEAR(limits[0].increment(), 0.01, 1e-12);
    EXPECT_NEAR(limits[0].last(), 60.0, 1e-9);
    EXPECT_EQ(limits[0].flags(), limit_flags::rangeOfValues);

    mrstd::vector<MrLimit<long>> matrix;
    // The mode variable is used again because both calls write it and it is not checked here.
    ASSERT_TRUE(_search<LongLink>(&seq.limits, "matrix")->getLimits(matrix, searchMode, 0));
    EXPECT_EQ(matrix[0].lower(), 64);
    EXPECT_EQ(matrix[0].increment(), 64) << "increment code 11: multiples of 64";
    EXPECT_EQ(matrix[0].last(), 512);
}

TEST(StockBinding, SelectionsSpeakOptionIds)
{
    fake::Sequence seq;
    OptionLink* dim = _search<OptionLink>(&seq.limits, "dim");
    EXPECT_EQ(dim->value(0), 67u) << "2D";
    mrstd::vector<unsigned> options;
    unsigned long searchMode = 0;
    ASSERT_TRUE(dim->getOptions(options, searchMode, 0));
    EXPECT_EQ(options, (mrstd::vector<unsigned>{67, 68})) << "the declared options, default first";
    // The link takes and returns option ids, while the protocol holds its own enumeration. The
    // setter translates, so 68 is stored as DIM_3.
    EXPECT_EQ(dim->value(68, 0), 68u);
    EXPECT_EQ(seq.prot.kSpace().dimension, SEQ::DIM_3);
    EXPECT_EQ(dim->value(66, 0), 66u) << "the stock setter writes any known option; the editor checks the list";
}

// The flow mode has no option names: its options, its value and what it writes are the protocol's numbers.
TEST(StockBinding, ASelectionWithoutNamesSpeaksTheProtocolsNumbers)
{
    fake::Sequence seq;
    seq.limits.setPCAngioFlowMode(2, 4);
    // The fixture filled the protocol from the defaults before this mode was declared, so the test
    // has to write the value itself.
    seq.prot.flow().pcAngioFlowMode = 2;
    OptionLink* mode = _search<OptionLink>(&seq.limits, "pcangio_mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->value(0), 2u);
    mrstd::vector<unsigned> options;
    unsigned long searchMode = 0;
    ASSERT_TRUE(mode->getOptions(options, searchMode, 0));
    EXPECT_EQ(options, (mrstd::vector<unsigned>{2, 4}));
    EXPECT_EQ(mode->value(4, 0), 4u);
    EXPECT_EQ(seq.prot.flow().pcAngioFlowMode, 4);
}

TEST(StockBinding, SwitchesAreBoolsOverTheProtocolsOnOff)
{
    fake::Sequence seq;
    SwitchLink* spoiling = _search<SwitchLink>(&seq.limits, "rf_spoiling");
    ASSERT_NE(spoiling, nullptr);
    EXPECT_TRUE(spoiling->value(0)) << "declared default on";
    // The result is the state after the write. False means that the switch is now off, not that
    // the call failed.
    EXPECT_FALSE(spoiling->value(false, 0));
    EXPECT_FALSE(seq.prot.fastImaging().rfSpoiling);
}

TEST(StockBinding, TheBandwidthStaysWhenTheBaseResolutionChanges)
{
    fake::Sequence seq;
    DoubleLink* bw = _search<DoubleLink>(&seq.limits, "bw.0");
    // Read before the matrix is written. To keep the bandwidth per pixel with twice the columns,
    // the dwell time has to be halved, so the setter of one parameter has to change the field
    // behind another.
    const double before = bw->value(0);
    _search<LongLink>(&seq.limits, "matrix")->value(256, 0);
    // The dwell time is kept on its 100 ns raster, so the bandwidth may move by that much.
    EXPECT_NEAR(bw->value(0), before, 0.05 * before);
    EXPECT_EQ(seq.prot.kSpace().phaseEncodingLines, 256) << "the lines follow the base resolution";
}

TEST(StockBinding, UndeclaredParametersAreNotAvailable)
{
    fake::Sequence seq;
    EXPECT_FALSE(_search<LongLink>(&seq.limits, "averages")->isAvailable(0));
    EXPECT_FALSE(_search<DoubleLink>(&seq.limits, "te")->isAvailable(1)) << "one contrast";
    // Written directly, without a handler. The second echo is available at once, so the link looks
    // at the protocol each time it is asked. The limits of that echo were declared from the start.
    seq.prot.contrasts = 2;
    EXPECT_TRUE(_search<DoubleLink>(&seq.limits, "te")->isAvailable(1)) << "te follows the contrasts";
}

} // namespace

namespace {

TEST(StockBinding, EveryParameterTheProtocolBindsHasADialogTag)
{
    // Gathers every tag without a partner before the check, so one gap does not end the search.
    std::vector<std::string> unbound;
    for (const ProtocolBinding& field : protocolBindings()) {
        bool found = false;
        for (const ParameterBinding& parameter : parameterBindings())
            found = found || (parameter.limitTag && std::string(parameter.limitTag) == field.tag);
        if (!found)
            unbound.push_back(field.tag);
    }
    EXPECT_TRUE(unbound.empty()) << "first unbound: " << (unbound.empty() ? "" : unbound.front());
}

} // namespace

namespace {

TEST(StockBinding, SwitchingTo3DMakesTheThicknessTheSlabs)
{
    fake::Sequence seq;
    seq.limits.set3DPartThickness(0.05, 5, 0.01, 2);
    seq.limits.setImagesPerSlab(16, 512, 2, 32);
    seq.limits.setSliceThickness(1, 250, 0.5, 5);
    // The defaults were applied in the fixture's constructor, before these limits existed, so the
    // number of images has to be put into the protocol by hand.
    seq.prot.kSpace().imagesPerSlab = 32;
    auto* dim = _search<MrUILinkSelection<unsigned>>(&seq.limits, "dim");
    // The last argument of each declaration is the default. The switch multiplies the partition
    // default of 2 mm by the 32 images, and the way back takes the slice default of 5 mm, not a
    // thickness remembered from before.
    dim->value(68, 0);
    EXPECT_DOUBLE_EQ(seq.prot.sliceGroup().thickness, 64.0) << "2 mm partitions x 32 images";
    dim->value(67, 0);
    EXPECT_DOUBLE_EQ(seq.prot.sliceGroup().thickness, 5.0) << "back to the declared slice thickness";
}

} // namespace

namespace {

// One combination of dimension and thickness tag, with the text of the limits that must be offered
// for it.
struct ThicknessCase
{
    const char* dimension;
    const char* tag;
    // Without a slab limit the 3D case has to fall back on the limits of the slice.
    bool slabDeclared;
    const char* offered;
};

void PrintTo(const ThicknessCase& c, std::ostream* os)
{
    *os << c.dimension << " " << c.tag << (c.slabDeclared ? "" : " without a slab limit");
}

class ThicknessLimits : public testing::TestWithParam<ThicknessCase>
{
};

// Both thickness parameters show the protocol's one thickness and offer the limit of its meaning: the slice's in 2D,
// the slab's in 3D, where the slab is declared as a range without an increment.
TEST_P(ThicknessLimits, FollowTheMeaningOfTheThickness)
{
    const ThicknessCase& c = GetParam();
    fake::Sequence seq;
    seq.limits.setSliceThickness(1, 10, 0.5, 5);
    if (c.slabDeclared)
        seq.limits.setSlabThickness(5, 100);
    // Comes before the limits are asked for, because the dimension decides which declaration
    // applies to the thickness.
    ASSERT_TRUE(seq.editor.apply("dim", c.dimension).accepted());
    OfferedValues offered;
    ASSERT_TRUE(seq.editor.offered(c.tag, offered));
    EXPECT_EQ(offered.text(), c.offered);
    if (std::string(c.dimension) == "3D" && c.slabDeclared) {
        // 64.25 mm is above the slice's 10 mm and off its grid of 0.5, so it can be accepted only
        // under the limits of the slab. Both tags must write the same protocol field.
        const EditOutcome slab = seq.editor.apply(c.tag, "64.25");
        ASSERT_TRUE(slab.accepted()) << slab.message;
        EXPECT_DOUBLE_EQ(seq.prot.sliceGroup().thickness, 64.25);
    }
}

// In each dimension the two tags expect the same text. The slab has no increment of its own and is
// offered in steps of 0.01 mm.
INSTANTIATE_TEST_SUITE_P(Cases, ThicknessLimits,
                         testing::Values(ThicknessCase{"2D", "sl_thick", true, "1 to 10 mm in steps of 0.5"},
                                         ThicknessCase{"2D", "sg_thick", true, "1 to 10 mm in steps of 0.5"},
                                         ThicknessCase{"3D", "sl_thick", true, "5 to 100 mm in steps of 0.01"},
                                         ThicknessCase{"3D", "sg_thick", true, "5 to 100 mm in steps of 0.01"},
                                         ThicknessCase{"3D", "sl_thick", false, "1 to 10 mm in steps of 0.5"}));

TEST(StockBinding, EditedLinesStandAndThePhaseResolutionFollows)
{
    fake::Sequence seq;
    // The reverse of an edit of the matrix, where the lines follow: here the lines are given, the
    // 128 columns stay, and the resolution becomes 96 / 128.
    _search<LongLink>(&seq.limits, "lines")->value(96, 0);
    EXPECT_EQ(seq.prot.kSpace().phaseEncodingLines, 96);
    EXPECT_NEAR(seq.prot.kSpace().phaseResolution, 0.75, 1e-9) << "96 of 128 lines";
}

TEST(StockBinding, ThePhysiologicalSettingsExistOnlyWithASignal)
{
    fake::Sequence seq;
    auto* window = _search<LongLink>(&seq.limits, "acq_win1");
    // The fixture selects no signal, and the link reads the selection at each call, so writing the
    // signal below is enough to make the setting appear.
    EXPECT_FALSE(window->isAvailable(0));
    seq.prot.physiology().signal1 = SEQ::SIGNAL_RESPIRATION;
    EXPECT_TRUE(window->isAvailable(0));
    EXPECT_EQ(window->value(2000, 0), 2000);
    // The link writes into the settings of the signal chosen as the first one, so which record
    // changes depends on signal1 at the time of the write.
    EXPECT_EQ(seq.prot.physiology().signal(SEQ::SIGNAL_RESPIRATION).acquisitionWindow_ms, 2000);
}

} // namespace

namespace {

// The protocol's own settings and the sequences' segment-like count: each is a link that carries the handlers a
// sequence registers on it to the editor, and writes its protocol field.
int handlerCalls = 0; // of the setters
// Counted apart from the setters, because the limits may be asked for several times in one search.
int limitCalls = 0;
// The three pointers are filled when the test registers its handlers. The wrappers call through
// them without a check, so no edit may come before that.
LongLink::PFctSetValue replacedTurboSetter = nullptr;
LongLink::PFctGetLimits replacedTxLimits = nullptr;
SwitchLink::PFctSetValue replacedCoilSetter = nullptr;

long turboSetter(LongLink* link, long value, long index)
{
    ++handlerCalls;
    return replacedTurboSetter(link, value, index);
}
bool txLimits(LongLink* link, mrstd::vector<MrLimit<long>>& limits, unsigned long& mode, long index)
{
    // Counts the call and leaves the answer, including the search mode, to the stock handler, so
    // the wrapper changes nothing that is offered.
    ++limitCalls;
    return replacedTxLimits(link, limits, mode, index);
}
bool coilSetter(SwitchLink* link, bool on, long index)
{
    ++handlerCalls;
    return replacedCoilSetter(link, on, index);
}

TEST(ProtocolSettings, TurboTransmitterAmplitudeAndCoilElementsReachTheirHandlers)
{
    fake::Sequence seq;
    seq.limits.setNumeric(tags::turbo, 0, 1, 16, 1, 1);
    // Emptied first so that exactly two entries name an element. The list of tags then has to end
    // at coil_elements.1.
    seq.prot.coilSelect().elements = {};
    seq.prot.coilSelect().elements[0] = {"Body:BC1", 1, 0};
    seq.prot.coilSelect().elements[1] = {"Body:BC2", 1, 1};
    replacedTurboSetter = _search<LongLink>(&seq.limits, "turbo")->registerSetValueHandler(turboSetter);
    replacedTxLimits = _searchElm<LongLink>(&seq.limits, "tx_ampl")->registerGetLimitsHandler(txLimits);
    replacedCoilSetter = _searchElm<SwitchLink>(&seq.limits, "coil_elements")->registerSetValueHandler(coilSetter);

    // The counters outlive a test and its steps, so each is set to zero just before the edit it
    // has to count.
    handlerCalls = 0;
    ASSERT_TRUE(seq.editor.apply("turbo", "4").accepted());
    EXPECT_EQ(seq.prot.fastImaging().turboFactor, 4);
    // Exactly one call: an edit that prepares straight away writes its value through the setter
    // once.
    EXPECT_EQ(handlerCalls, 1);

    limitCalls = 0;
    OfferedValues offered;
    // The return value is left aside, since no limits are declared for this parameter. What
    // matters is that the question reached the handler.
    seq.editor.offered("tx_ampl", offered);
    EXPECT_GE(limitCalls, 1) << "the limits are asked of the sequence's handler";
    EXPECT_EQ(seq.editor.apply("tx_ampl", "300").result, EditResult::Refused) << "no sequence declared its limits";

    handlerCalls = 0;
    ASSERT_TRUE(seq.editor.apply("coil_elements.1", "off").accepted());
    EXPECT_EQ(seq.prot.coilSelect().elements[1].selected, 0);
    // Both elements share one link and one handler, so the other element is checked to show that
    // the index was respected.
    EXPECT_EQ(seq.prot.coilSelect().elements[0].selected, 1);
    EXPECT_EQ(handlerCalls, 1);
    const std::vector<std::string> tags = seq.editor.tags();
    EXPECT_NE(std::find(tags.begin(), tags.end(), "coil_elements.1"), tags.end());
    EXPECT_EQ(std::find(tags.begin(), tags.end(), "coil_elements.2"), tags.end()) << "an entry without an element";
}

} // namespace

namespace {

// A second run of a sequence's registrations on the same limits, as when fSEQInit runs again on a loaded plug-in.
std::vector<std::string> calls;
// Each setter has a pointer of its own for the handler it replaced. With a shared one, the second
// registration would overwrite what the first had stored.
LongLink::PFctSetValue replacedByFirst = nullptr;
LongLink::PFctSetValue replacedBySecond = nullptr;

long firstSetter(LongLink* link, long value, long index)
{
    calls.emplace_back("first");
    return replacedByFirst(link, value, index);
}
long secondSetter(LongLink* link, long value, long index)
{
    calls.emplace_back("second");
    return replacedBySecond(link, value, index);
}
// Each registration replaces the one before, so a write runs the second setter, then the first,
// then the stock one.
void registerBoth(LongLink* link)
{
    replacedByFirst = link->registerSetValueHandler(firstSetter);
    replacedBySecond = link->registerSetValueHandler(secondSetter);
}

TEST(HandlerChain, RegisteringTheSameHandlersAgainRebuildsTheSameChain)
{
    fake::Sequence seq;
    LongLink* matrix = _search<LongLink>(&seq.limits, "matrix");
    registerBoth(matrix);
    const LongLink::PFctSetValue stock = replacedByFirst;
    // If this run were handed the handler in place, the first setter would store the second, which
    // in turn calls the first, and a write would never end. The link has to give back the stock
    // setter instead.
    registerBoth(matrix);
    EXPECT_EQ(replacedByFirst, stock);
    EXPECT_EQ(replacedBySecond, &firstSetter);
    // Clears the record so that it holds just the one write made through the rebuilt chain.
    calls.clear();
    EXPECT_EQ(matrix->value(256, 0), 256) << "the stock setter at the end of the chain wrote the field";
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));

    // A parameter the sequence created has no stock handler: its first one chains to nothing, the second time too.
    LongLink* created = _create<LongLink>(&seq.limits, "seq_own", 3);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->registerSetValueHandler(firstSetter), nullptr);
    // Returning the handler in place would give firstSetter itself, and it would then call itself
    // without end.
    EXPECT_EQ(created->registerSetValueHandler(firstSetter), nullptr);
}

} // namespace
