// The driver's own work per transaction, without the network: writing the
// txninit message, reading the terminal's answer and masking a traced line,
// each against RapidJSON doing the same job on the same text in this run
// (its Writer for the message, its DOM for the answer). The figures say
// whether this work stays in microseconds beside exchanges of milliseconds.
//
//   bench_json [Google Benchmark flags, e.g. --benchmark_min_time=0.2]
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "http/uOV_JsonMask.h"
#include "http/uOV_JsonReader.h"
#include "http/uOV_JsonWriter.h"

namespace {

const std::u16string kAnswer =
    u"{\"Status\":0,\"Terminal\":\"T1001\",\"TransactionId\":\"1796859885609\",\"Id\":\"ee469f68-9606-4e55-8124-"
    u"a9e01d12cced\",\"Amount\":1250,\"CurrencyCode\":978,\"TipAmount\":0,\"Instalments\":0,\"Result\":1,"
    u"\"Transaction\":{\"CardPAN\":\"476173******7871\",\"AuthCode\":\"263JUY\",\"STAN\":\"000001\"}}";
const std::u16string kTokenAnswer =
    u"{\"access\":\"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJkZW1vIn0.c2lnbmF0dXJl\",\"refresh\":\"eyJhbGciOiJIUzI1NiJ9."
    u"eyJzdWIiOiJyZWZyZXNoIn0.c2lnbmF0dXJl\"}";
const std::u16string kUid = u"16745D6EB94020EAB9CBEB4556086B19B82ACE7A";
const std::u16string kSignature = u"PY1lG0k8Z2Ihiaqw8VTa84AbQkfLJ7ZOKYAqgCLEGsg=";

void WriteMessage(benchmark::State& aState) {
  for (auto _ : aState) {
    tOV_JsonObject message;
    message.AddInteger(u"TxnType", 0)
        .AddInteger(u"Amount", 1250)
        .AddInteger(u"TipAmount", 0)
        .AddNumber(u"CurrencyCode", u"978")
        .AddString(u"CustomerReference", u"R-2024-000101")
        .AddInteger(u"Timeout", 180);
    message.AddObject(u"ProviderData")
        .AddString(u"Uid", kUid)
        .AddInteger(u"Mark", 400000001)
        .AddString(u"SignatureTimeStamp", u"20261209234448")
        .AddInteger(u"NetAmount", 1008)
        .AddInteger(u"VatAmount", 242)
        .AddInteger(u"TotalAmount", 1250)
        .AddInteger(u"ProviderId", 3)
        .AddString(u"Signature", kSignature);
    benchmark::DoNotOptimize(message.ToJSON());
  }
}

using Utf16Writer = rapidjson::Writer<rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>>,
                                      rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>>;

void WriteMessageRapidJson(benchmark::State& aState) {
  for (auto _ : aState) {
    rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>> buffer;
    Utf16Writer writer(buffer);
    writer.StartObject();
    writer.Key(u"TxnType"), writer.Int(0);
    writer.Key(u"Amount"), writer.Int64(1250);
    writer.Key(u"TipAmount"), writer.Int64(0);
    writer.Key(u"CurrencyCode"), writer.RawNumber(u"978", 3);
    writer.Key(u"CustomerReference"), writer.String(u"R-2024-000101");
    writer.Key(u"Timeout"), writer.Int(180);
    writer.Key(u"ProviderData"), writer.StartObject();
    writer.Key(u"Uid"), writer.String(kUid.data(), static_cast<rapidjson::SizeType>(kUid.size()));
    writer.Key(u"Mark"), writer.Int(400000001);
    writer.Key(u"SignatureTimeStamp"), writer.String(u"20261209234448");
    writer.Key(u"NetAmount"), writer.Int64(1008);
    writer.Key(u"VatAmount"), writer.Int64(242);
    writer.Key(u"TotalAmount"), writer.Int64(1250);
    writer.Key(u"ProviderId"), writer.Int(3);
    writer.Key(u"Signature"), writer.String(kSignature.data(), static_cast<rapidjson::SizeType>(kSignature.size()));
    writer.EndObject();
    writer.EndObject();
    benchmark::DoNotOptimize(std::u16string(buffer.GetString(), buffer.GetSize() / sizeof(char16_t)));
  }
}

// The members the driver reads from an approved transaction, in its order.
void ReadAnswer(benchmark::State& aState) {
  for (auto _ : aState) {
    const tOV_JsonValue answer = tOV_JsonValue::ParseObject(kAnswer);
    int64_t sum = answer.GetInteger(u"Status") + answer.GetInt64(u"Amount") + answer.GetInteger(u"CurrencyCode");
    std::u16string texts = answer.GetText(u"Terminal") + answer.GetText(u"TransactionId");
    const tOV_JsonValue* transaction = answer.FindObject(u"Transaction");
    texts += transaction->GetText(u"CardPAN") + transaction->GetText(u"AuthCode") + transaction->GetText(u"STAN");
    sum += answer.GetInt64(u"TipAmount") + answer.GetInteger(u"Instalments") + answer.GetInteger(u"Result");
    texts += answer.GetText(u"Id");
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(texts);
  }
}

void ReadAnswerRapidJson(benchmark::State& aState) {
  using Document = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;
  for (auto _ : aState) {
    Document answer;
    answer.Parse(kAnswer.c_str());
    int64_t sum = answer[u"Status"].GetInt() + answer[u"Amount"].GetInt64() + answer[u"CurrencyCode"].GetInt();
    std::u16string texts = std::u16string(answer[u"Terminal"].GetString()) + answer[u"TransactionId"].GetString();
    const auto& transaction = answer[u"Transaction"];
    texts += std::u16string(transaction[u"CardPAN"].GetString()) + transaction[u"AuthCode"].GetString() +
             transaction[u"STAN"].GetString();
    sum += answer[u"TipAmount"].GetInt64() + answer[u"Instalments"].GetInt() + answer[u"Result"].GetInt();
    texts += answer[u"Id"].GetString();
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(texts);
  }
}

// What every traced token answer costs before it reaches the log.
void MaskTokenAnswer(benchmark::State& aState) {
  const std::vector<std::u16string> names = {u"password", u"access", u"refresh"};
  for (auto _ : aState) benchmark::DoNotOptimize(MaskSecretMembers(kTokenAnswer, names));
}

void ParseTokenAnswerRapidJson(benchmark::State& aState) {
  for (auto _ : aState) {
    rapidjson::GenericDocument<rapidjson::UTF16<char16_t>> answer;
    answer.Parse(kTokenAnswer.c_str());
    benchmark::DoNotOptimize(answer.MemberCount());
  }
}

}  // namespace

BENCHMARK(WriteMessage);
BENCHMARK(WriteMessageRapidJson);
BENCHMARK(ReadAnswer);
BENCHMARK(ReadAnswerRapidJson);
BENCHMARK(MaskTokenAnswer);
BENCHMARK(ParseTokenAnswerRapidJson);
BENCHMARK_MAIN();
