cbuffer Constants
{
	float4x4 _const_world_view_proj;
};

struct VertexInput
{
	float3 position : POSITION;
	float4 color : COLOR0;
	float2 texture_coordinate : TEXCOORD0;
};

struct VertexOutput
{
	float4 position : SV_POSITION;
	float4 color : COLOR0;
	float2 texture_coordinate : TEXCOORD0;
};

VertexOutput main(VertexInput input)
{
	VertexOutput output;
	output.position = mul(float4(input.position, 1.0), _const_world_view_proj);
	output.color = input.color;
	output.texture_coordinate = input.texture_coordinate;
	return output;
}
