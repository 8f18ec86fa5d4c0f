<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>VoiceCompose</name>
    <message>
        <source>Clean text</source>
        <comment>Format: the speech, cleaned up</comment>
        <translation>整えたテキスト</translation>
    </message>
    <message>
        <source>Email</source>
        <comment>Format</comment>
        <translation>メール</translation>
    </message>
    <message>
        <source>Bullet points</source>
        <comment>Format</comment>
        <translation>箇条書き</translation>
    </message>
    <message>
        <source>Japanese business email</source>
        <comment>Format: a polite Japanese business email, from any spoken language</comment>
        <translation>日本語ビジネスメール</translation>
    </message>
    <message>
        <source>Your words, with punctuation and without filler words.</source>
        <comment>What the Clean text format makes</comment>
        <translation>話した言葉に句読点を付け、つなぎ言葉を除きます。</translation>
    </message>
    <message>
        <source>An email with a greeting and sign-off, in the language you speak.</source>
        <comment>What the Email format makes</comment>
        <translation>挨拶と結びのあるメールを、話した言語で作ります。</translation>
    </message>
    <message>
        <source>The main points as a short list.</source>
        <comment>What the Bullet points format makes</comment>
        <translation>要点を短い箇条書きにします。</translation>
    </message>
    <message>
        <source>A polite Japanese business email, whatever language you speak.</source>
        <comment>What the Japanese business mail format makes</comment>
        <translation>どの言語で話しても、丁寧な日本語のビジネスメールにします。</translation>
    </message>
</context>
</TS>
