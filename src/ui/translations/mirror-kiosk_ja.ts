<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Screens</name>
    <message>
        <source>Press To Capture</source>
        <translation>タップして撮影</translation>
    </message>
    <message>
        <source>Choose the right clothes</source>
        <translation>服を選んでください</translation>
    </message>
    <message>
        <source>Fore Experiences </source>
        <translation>試着してみましょう</translation>
    </message>
    <message>
        <source>Deny</source>
        <translation>拒否</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>許可</translation>
    </message>
    <message>
        <source>WebView permission requested</source>
        <translation>ウェブビューが許可を求めています</translation>
    </message>
    <message>
        <source>WebView has requested permission &apos;%1&apos;</source>
        <translation>ウェブビューが「%1」の許可を求めています</translation>
    </message>
    <message>
        <source>Your photo is in the </source>
        <translation>写真は現在</translation>
    </message>
    <message>
        <source>printing stage</source>
        <translation>印刷中です</translation>
    </message>
    <message>
        <source>MALE</source>
        <translation>男性</translation>
    </message>
    <message>
        <source>FEMALE</source>
        <translation>女性</translation>
    </message>
    <message>
        <source>Choose your gender</source>
        <translation>性別を選んでください</translation>
    </message>
    <message>
        <source>Fore clothing use</source>
        <translation>試着する服を選びます</translation>
    </message>
</context>
</TS>
