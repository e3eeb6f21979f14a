// The command table on its own: arguments named once and passed in order (or only decoded), the call
// context, and how a command's result becomes the reply.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ipc/dispatcher.h"

namespace {

using ipc::Json;
using ipc::Payload;
using ipc::Result;

// A record whose members are not in alphabetical order.
struct Entry {
  // The declaration order, zone before age, is what the record reply is compared with. A
  // conversion that sorted its keys would write age first and fail that comparison.
  std::string zone;
  std::uint64_t age = 0;
};
// Nothing here calls this by name. Turning a std::vector<Entry> result into JSON finds it through
// argument-dependent lookup, so it has to stay in the same namespace as Entry and keep this
// signature.
void to_json(ipc::OrderedJson& j, const Entry& e) {
  j = ipc::OrderedJson::object();
  j["zone"] = e.zone;
  j["age"] = e.age;
}

TEST(CommandTable, ArgumentsAreDecodedInOrderAndPassedToTheCommand) {
  ipc::CommandTable table;
  std::vector<std::string> ran;
  // The argument descriptors after the lambda match its parameters by position, and each supplies
  // the JSON key for its parameter. Reordering one list without the other changes which key feeds
  // which parameter.
  table.add(
      "join",
      [&ran](const std::string& a, const std::vector<std::string>& list,
             const std::optional<std::uint64_t>& n) -> Result<std::string> {
        std::string out = a;
        for (const auto& e : list) out += "," + e;
        // Recorded inside the body, so an empty `ran` later proves that the command was not
        // entered.
        ran.push_back(out);
        return out + "#" + (n ? std::to_string(*n) : "none");
      },
      ipc::text_arg("a"), ipc::text_list_arg("list"), ipc::optional_u64_arg("n"));

  // The keys come in another order than the parameters to show that lookup goes by name: a gives
  // "s", list appends ",x,y", and n adds "#3".
  auto r = table.dispatch("join", Payload{Json{{"n", 3}, {"list", {"x", "y"}}, {"a", "s"}}});
  ASSERT_TRUE(r && !r->is_error()) << (r ? r->error : "");
  EXPECT_EQ(r->value, "s,x,y#3");
  // An empty text and an empty list are valid values, and null for the optional number counts as
  // absent, which leaves only "#none".
  EXPECT_EQ(table.dispatch("join", Payload{Json{{"a", ""}, {"list", Json::array()}, {"n", nullptr}}})->value,
            "#none");

  // The first argument that fails ends the call; the command does not run.
  ran.clear();
  // Both arguments are bad here, a missing and list a number, yet the reply names only a because
  // it is declared first.
  EXPECT_EQ(table.dispatch("join", Payload{Json{{"list", 1}}})->error,
            "invalid args `a` for command `join`: command join missing required key a");
  // One wrong element fails the whole list; "x" is not passed on alone.
  EXPECT_EQ(table.dispatch("join", Payload{Json{{"a", "s"}, {"list", {"x", 2}}}})->error,
            "invalid args `list` for command `join`: invalid type: integer `2`, expected a string");
  EXPECT_EQ(table.dispatch("join", Payload{ipc::Bytes{1}})->error,
            "invalid args `a` for command `join`: command join expected a value for key a but the IPC call "
            "used a bytes payload");
  EXPECT_TRUE(ran.empty());

  // Decoding alone gives the same failures and a null value for good arguments, and runs nothing.
  EXPECT_EQ(table.decode_only("join", Payload{Json{{"a", "s"}, {"list", {"x", 2}}}})->error,
            "invalid args `list` for command `join`: invalid type: integer `2`, expected a string");
  auto decoded = table.decode_only("join", Payload{Json{{"a", "s"}, {"list", {"x"}}}});
  ASSERT_TRUE(decoded && !decoded->is_error()) << (decoded ? decoded->error : "");
  EXPECT_EQ(decoded->value, nullptr);
  // An unknown name gives an empty optional, not an error reply, so a caller can tell it from a
  // command that failed.
  EXPECT_FALSE(table.decode_only("joins", Payload{Json::object()}).has_value());
  EXPECT_TRUE(ran.empty());

  EXPECT_FALSE(table.dispatch("joins", Payload{Json::object()}).has_value());
  // A name can be registered once. The second add throws even though its lambda has a different
  // signature.
  EXPECT_THROW(table.add("join", [] { return Result<>{}; }), std::logic_error);
}

TEST(CommandTable, ACommandThatTakesTheCallContextGetsIt) {
  ipc::CommandTable table;
  // The context parameter comes first and has no descriptor; text_arg("label") belongs to the
  // second parameter.
  table.add(
      "port",
      [](const ipc::CallContext& call, const std::string& label) -> Result<std::string> {
        return label + ":" + std::to_string(call.file_server_port);
      },
      ipc::text_arg("label"));
  ipc::CallContext context;
  context.file_server_port = 47531;
  EXPECT_EQ(table.dispatch("port", Payload{Json{{"label", "p"}}}, context)->value, "p:47531");
  // Without a context argument the command still runs and sees port 0.
  EXPECT_EQ(table.dispatch("port", Payload{Json{{"label", "p"}}})->value, "p:0");
}

TEST(CommandTable, ResultsBecomeReplies) {
  ipc::CommandTable table;
  table.add("nothing", [] { return Result<>{ipc::Null{}}; });
  table.add("none", [] { return Result<std::optional<std::string>>{std::nullopt}; });
  table.add("some", [] { return Result<std::optional<std::string>>{"店铺"}; });
  // RawBytes and Bytes carry the same two values but reply differently: the first as a bytes
  // reply, the second as a JSON array of numbers.
  table.add("raw", [] { return Result<ipc::RawBytes>{ipc::RawBytes{{0, 255}}}; });
  table.add("bytes", [] { return Result<ipc::Bytes>{ipc::Bytes{0, 255}}; });
  table.add("record", [] { return Result<std::vector<Entry>>{std::vector<Entry>{{"z", 1}}}; });
  table.add("fails", [] { return Result<bool>{ipc::Error{"读取目录失败: 无权限"}}; });
  // Dereferences the optional without a check, so it may be called only with names added above.
  auto call = [&table](const char* name) { return *table.dispatch(name, Payload{Json::object()}); };

  EXPECT_TRUE(call("nothing").value.is_null());
  EXPECT_TRUE(call("none").value.is_null());
  EXPECT_EQ(call("some").value, "店铺");
  EXPECT_EQ(call("raw").kind, ipc::Reply::Kind::Bytes);
  EXPECT_EQ(call("raw").bytes, (ipc::Bytes{0, 255}));
  EXPECT_EQ(call("bytes").value.dump(), "[0,255]");
  // Records keep their members in the order their writer gives them.
  EXPECT_EQ(call("record").value.dump(), R"([{"zone":"z","age":1}])");
  EXPECT_TRUE(call("fails").is_error());
  EXPECT_EQ(call("fails").error, "读取目录失败: 无权限");
}

}  // namespace
