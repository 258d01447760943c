<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>查看程序 · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak 评测系统</a>
<nav class="mainnav" aria-label="主导航">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>题目</a>
<a href="/status" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>状态</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>排名</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>帮助</a>
</nav>
</header>
<main class="content">
{if CanView}
{if IsError}
<div class="notice bad" id="program"><h2>{ErrorMsg}</h2><p>请检查提交编号。<a href="/status">返回状态页</a></p></div>
{else IsError}
<article id="program">
<h1>查看程序 <small class="muted">#{SubmissionId}</small></h1>
<dl class="meta">
<div><dt>提交者</dt><dd>{UserName}</dd></div>
<div><dt>题目</dt><dd>{ProgName}</dd></div>
<div><dt>语言</dt><dd>{ProgLang}</dd></div>
<div><dt>结果</dt><dd>{Result}</dd></div>
{if ShowVerdict}<div><dt>得分</dt><dd>{Score}</dd></div>{end ShowVerdict}
<div><dt>提交时间</dt><dd>{SubmitTime}</dd></div>
</dl>
{if HasRejudgeNote}<p class="notice info">{RejudgeNote}</p>{end HasRejudgeNote}
{if IsAdmin}<form class="rejudge" method="post" action="/rejudge"><input type="hidden" name="id" value="{SubmissionId}"><button class="button ghost" type="submit" data-confirm="把这个提交送回评测机重新评测？">重新评测</button></form>{end IsAdmin}
{ifnot ShowVerdict}<p class="muted">NOI 赛制：比赛期间不公布评测结果，比赛结束后即可查看。</p>{end ShowVerdict}
{if HasTests}<h2>{TestsTitle}</h2>
{if TestsSamplesOnly}<p class="muted">{TestsSamplesOnlyNote}</p>{end TestsSamplesOnly}
<div class="table-wrap"><table class="grid tests" id="test-results">
<thead><tr><th>#</th><th>{TestsName}</th><th>{TestsVerdict}</th><th>{TestsTime}</th><th>{TestsMemory}</th>{if ShowTestMessages}<th>{TestsMessage}</th>{end ShowTestMessages}</tr></thead>
<tbody>
{loop test}<tr><td>{test.number}</td><td>{test.name} <small class="muted">{test.sample}</small></td><td>{test.verdict}</td><td>{test.time}</td><td>{test.memory}</td>{if ShowTestMessages}<td><pre class="test-message">{test.message}</pre></td>{end ShowTestMessages}</tr>
{end test}</tbody></table></div>{end HasTests}
{if HasMessage}<h2>编译信息</h2>
<pre class="code message"><code>{Message}</code></pre>{end HasMessage}
<h2 class="code-head">源代码</h2>
<pre class="code"><code>{ProgContent}</code></pre>
</article>
{end IsError}
{else CanView}
<div class="notice warn" id="program"><h2>{if IsLogin}无法查看{else IsLogin}请先登录{end IsLogin}</h2><p>{if IsLogin}只能查看自己提交的程序；管理员可以查看所有提交。{else IsLogin}登录后可以查看自己提交的程序。{end IsLogin}</p></div>
{end CanView}
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
